/*
 * Paints one course row and runs its attendance indicator. The setters store state and ask for a
 * repaint, and paintEvent() draws the highlight and then the name, cut to the room
 * courseNameRect() leaves. The indicator is a child label made by the first startTimer(); a
 * repeating timer drives animation(), which changes the frame and ends the run once a cycle is
 * complete and hiding was asked for.
 */
#include "dashboard/TWCoursesTableCellView.h"

#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include <QPainter>

namespace {
constexpr int kIndicatorFrames = 3;
constexpr double kIndicatorFrameSeconds = 1.0;
const QSize kIndicatorSize(20, 8);
constexpr int kLeftMargin = 24;
constexpr int kRightMargin = 12;
constexpr int kIndicatorSpacing = 8;
} // namespace

TWCoursesTableCellView::TWCoursesTableCellView(bool showsIndicator, QWidget *parent)
    : QWidget(parent)
    , m_showsIndicator(showsIndicator)
    , m_nameFont(TWWindowControllerBase::systemFont(13))
{
}

void TWCoursesTableCellView::setCourseName(const QString &courseName)
{
    if (courseName == m_courseName)
        return;
    m_courseName = courseName;
    setToolTip(TWLabel::plainToolTip(courseName));
    update();
}

// For a row 200 wide, right is 188, or 160 beside the indicator (20 + 8 less). A QRect made from
// two points includes both, hence the - 1: the name spans 24 to 159, which is 136 wide.
QRect TWCoursesTableCellView::courseNameRect() const
{
    int right = width() - kRightMargin;
    // isVisibleTo() asks whether the label would show if the row did, so the result is right even
    // before the row itself is on screen.
    if (m_imageView != nullptr && m_imageView->isVisibleTo(this))
        right -= kIndicatorSize.width() + kIndicatorSpacing;
    return QRect(QPoint(kLeftMargin, 0), QPoint(right - 1, height() - 1));
}

QString TWCoursesTableCellView::displayedCourseName() const
{
    const int width = courseNameRect().width();
    // With no room at all the whole name is returned; paintEvent() has already left by then and
    // draws nothing.
    return width > 0 ? QFontMetrics(m_nameFont, this).elidedText(m_courseName, Qt::ElideRight, width)
                     : m_courseName;
}

void TWCoursesTableCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeImageView();
}

// The indicator keeps to the right end of the row, centred in its height.
void TWCoursesTableCellView::placeImageView()
{
    if (m_imageView == nullptr)
        return;
    m_imageView->move(
        width() - kRightMargin - kIndicatorSize.width(), (height() - kIndicatorSize.height()) / 2);
}

QColor TWCoursesTableCellView::selectedRowColor()
{
    return QColor::fromRgbF(0.0f, 0.45f, 0.76f, 1.0f);
}

void TWCoursesTableCellView::setIsSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

// Painted here rather than through the palette: the table's style sheet would override a palette.
void TWCoursesTableCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_isSelected)
        painter.fillRect(rect(), selectedRowColor());
    const QRect nameRect = courseNameRect();
    if (m_courseName.isEmpty() || nameRect.width() <= 0)
        return;
    painter.setFont(m_nameFont);
    painter.setPen(Qt::white);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedCourseName());
}

// Hiding only records the wish, and animation() acts on it at the end of the cycle. Showing again
// before that simply lets the running timer go on.
void TWCoursesTableCellView::setIsImageHidden(bool hidden)
{
    m_isImageHidden = hidden;
    if (!hidden && m_timer == nullptr && m_showsIndicator)
        startTimer();
}

void TWCoursesTableCellView::startTimer()
{
    if (!m_showsIndicator)
        return;
    // A direct call while the indicator runs starts it afresh from frame 0 with a single timer.
    stopTimer();
    // Few courses ever run an attendance session: the indicator is made when it first shows.
    if (m_imageView == nullptr) {
        m_imageView = new TWLabel(this);
        m_imageView->setFixedSize(kIndicatorSize);
        placeImageView();
    }
    m_imageIndex = 0;
    showImage();
    m_imageView->show();
    // The name gives the indicator its room.
    update();
    m_timer = TimerSource::current().scheduledTimer(kIndicatorFrameSeconds, [this] { animation(); });
}

void TWCoursesTableCellView::animation()
{
    // Frames go 0, 1, 2, 0. If hiding is asked for at frame 1, the next tick shows frame 2, and
    // the one after wraps to 0 and stops.
    m_imageIndex = (m_imageIndex + 1) % kIndicatorFrames;
    showImage();
    if (m_imageIndex == 0 && m_isImageHidden)
        stopTimer();
}

void TWCoursesTableCellView::stopTimer()
{
    if (m_timer == nullptr)
        return;
    m_timer.reset();
    // The label needs no null check: startTimer() makes it before it sets m_timer.
    m_imageView->hide();
    update();
}

void TWCoursesTableCellView::showImage()
{
    if (m_imageView != nullptr)
        m_imageView->setPixmap(
            TWImages::pixmap(QStringLiteral("AttendanceIndicator%1").arg(m_imageIndex), kIndicatorSize));
}
