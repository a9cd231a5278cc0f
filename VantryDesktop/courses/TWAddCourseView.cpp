/*
 * Builds a fixed group of title, two lines of text and a button, stacked downwards from a title
 * placed relative to the view's height. All of it happens in the constructor, each frame being
 * derived from the one above it. Afterwards the view only passes the button's press on as its
 * createCourse signal.
 */
#include "courses/TWAddCourseView.h"

#include "courses/CourseImages.h"
#include "widgets/TWColor.h"
#include "widgets/TWWindowControllerBase.h"

#include "bundle/Localizer.h"
#include "geometry/Autoresizing.h"
#include "geometry/FlippedGeometry.h"

#include <QLabel>
#include <QPushButton>

namespace {

inline constexpr char kCoursesTitle[] = "Courses";
inline constexpr char kWelcome[] = "Welcome to KELO Dedezeraz!";
inline constexpr char kCreateFirstCourse[] = "Please create your first course to get started.";
inline constexpr int kFixedMargins = FlexibleRightMargin | FlexibleBottomMargin;

// Frames here count y upwards from the parent's bottom edge, so the parent must be set before the
// frame: the conversion needs its height.
void place(QWidget *widget, QWidget *parent, const QRect &bottomLeftFrame)
{
    widget->setParent(parent);
    FlippedGeometry::setFrame(widget, bottomLeftFrame);
    Autoresizing::setAutoresizingMask(widget, kFixedMargins);
}

} // namespace

TWAddCourseView::TWAddCourseView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
    // The mask describes how to follow a parent's size, so it is left out when there is no parent.
    if (parent != nullptr)
        Autoresizing::setAutoresizingMask(this, FlexibleWidth | FlexibleHeight);
    setHidden(true);
    const int height = frame.height();

    // With a height of 600 the title's bottom edge is at 300 + 75 = 375. The frames below subtract
    // from it: welcome line at 350, hint at 333, button at 283. Moving the title moves the whole
    // group.
    const QRect titleFrame(280, height / 2 + 75, 250, 70);
    QLabel *title = TWWindowControllerBase::label(QString::fromUtf8(kCoursesTitle), QRect());
    QFont titleFont(QStringLiteral("Helvetica"));
    titleFont.setBold(true);
    titleFont.setPixelSize(48);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    TWColor::setTextColor(title, QColor::fromRgbF(0.32f, 0.38f, 0.43f));
    place(title, this, titleFrame);

    const QRect welcomeFrame(185, titleFrame.y() - 25, 450, 25);
    place(createCourseDescriptionLabelWithText(QString::fromUtf8(kWelcome), QRect()), this, welcomeFrame);
    const QRect hintFrame(welcomeFrame.x(), welcomeFrame.y() - 17, 450, 25);
    place(createCourseDescriptionLabelWithText(QString::fromUtf8(kCreateFirstCourse), QRect()), this,
        hintFrame);

    const QRect buttonFrame(titleFrame.x() + 25, hintFrame.y() - 50, 200, 40);
    m_addNewCourseButton = new QPushButton(Localizer::localizedString(QString::fromUtf8(kCreateACourse)));
    m_addNewCourseButton->setFlat(true);
    m_addNewCourseButton->setFocusPolicy(Qt::NoFocus);
    m_addNewCourseButton->setFont(TWWindowControllerBase::systemFont(13));
    // A flat button normally paints no background of its own until pressed; this makes Qt fill it
    // from the palette's Button brush, which carries the picture.
    m_addNewCourseButton->setAutoFillBackground(true);
    QPalette colors = m_addNewCourseButton->palette();
    // The picture is drawn at the button's exact size because a pixmap brush tiles: a smaller one
    // would repeat and a larger one would be cut off.
    colors.setBrush(QPalette::Button, CourseImages::pixmap(kNewCourseButtonImage, buttonFrame.size()));
    colors.setColor(QPalette::ButtonText, Qt::white);
    m_addNewCourseButton->setPalette(colors);
    place(m_addNewCourseButton, this, buttonFrame);
    connect(m_addNewCourseButton, &QPushButton::clicked, this, &TWAddCourseView::createCourse);
}

// The label comes back without a parent, so the caller has to give it one, as place does. An empty
// frame will do when the caller sets the frame itself.
QLabel *TWAddCourseView::createCourseDescriptionLabelWithText(const QString &text, const QRect &frame)
{
    QLabel *label = TWWindowControllerBase::label(text, frame);
    label->setFont(TWWindowControllerBase::systemFont(13));
    label->setAlignment(Qt::AlignCenter);
    TWColor::setTextColor(label, TWColor::addCourseViewCourseDescriptionColor());
    return label;
}
