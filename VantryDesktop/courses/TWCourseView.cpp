/*
 * Shows one course's details below a title, with an optional banner and a row of session controls,
 * and turns presses into notifications. The constructor builds the widgets, and
 * setCourseInfoForIndex fills them from a course dictionary. The banner flag in the model and the
 * hidden state of the button container together decide the layout, which updateUIFrames applies,
 * so both must be current before it runs. Starting a session disables the controls, and they stay
 * so until sessionStarted or controlsShouldBeEnabled(true).
 */
#include "courses/TWCourseView.h"

#include "courses/CourseImages.h"
#include "courses/CoursesLog.h"
#include "courses/TWCourseViewCourseTitleViewController.h"
#include "courses/TWCourseViewModel.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomPopUpButton.h"
#include "widgets/TWDashboardBannerViewController.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWFocusRing.h"
#include "widgets/TWLabel.h"
#include "widgets/TWStrings.h"
#include "widgets/TWWindowControllerBase.h"

#include "records/KeloCourse.h"

#include "bundle/Localizer.h"
#include "dispatch/SoftAssert.h"
#include "gateway/GatewayPort.h"
#include "geometry/Autoresizing.h"
#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"

#include <QDateTime>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Frames are given from the parent's bottom-left corner. With the right and bottom margins
// flexible, a widget keeps its distance to the left and top edges when the parent's size changes;
// the strip mask below also lets the width stretch.
inline constexpr int kFixedMargins = FlexibleRightMargin | FlexibleBottomMargin;
inline constexpr int kStripMask = FlexibleWidth | FlexibleBottomMargin;

// Rows of the details: a caption 28 below the separator above it, its value 1 lower and 160 to the right,
// the next separator 8 below the value.
inline constexpr int kRowHeight = 37;
inline constexpr int kFirstSeparatorOffset = 150;
inline constexpr int kCaptionX = 30;
inline constexpr int kValueX = 190;
inline constexpr int kSeparatorX = 25;
inline constexpr int kSeparatorWidth = 768;
inline constexpr int kValueWidth = 500;
inline constexpr int kFieldHeight = 20;
inline constexpr int kMeetingRowStep = 25;

// Session controls, in their container.
inline constexpr QRect kStartButtonFrame { 27, 0, 176, 40 };
inline constexpr QRect kChooseButtonFrame { 205, 4, 32, 31 };
inline constexpr QRect kPopUpFrame { 243, -22, 32, 31 };
inline constexpr int kMoviraImageSide = 21;
inline constexpr int kMoviraLabelGap = 6;

// buildDetails makes one row per caption and then picks the value rows by number, from 0 for the
// institution to 4 for the end date, so the order here must match it.
const char *const kCaptions[] = { "Institution:", "Course ID:", "Term:", "Start Date:", "End Date:" };
inline constexpr char kMeetingTimesCaption[] = "Meeting Times:";
// Both weekday lists start at Monday, matching dayOfWeek() - 1, and are indexed by the same day
// number as the label and time widgets.
const char *const kWeekdayLabels[] = { "M", "Tu", "W", "Th", "F", "Sa", "Su" };
const char *const kWeekdayKeys[]
    = { "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday" };

// The meeting time's text: two-digit 12-hour hour, minutes and the locale's AM/PM marker.
inline constexpr char kMeetingTimeFormat[] = "hh:mm AP";

void place(QWidget *widget, const QRect &bottomLeftFrame, int mask)
{
    FlippedGeometry::setFrame(widget, bottomLeftFrame);
    Autoresizing::setAutoresizingMask(widget, mask);
}

// The rectangle is in bottom-left coordinates, so moveTop sets the distance of the widget's lower
// edge from the parent's bottom. A larger y moves the widget up.
void moveToY(QWidget *widget, int y)
{
    QRect frame = FlippedGeometry::frame(widget);
    frame.moveTop(y);
    FlippedGeometry::setFrame(widget, frame);
}

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

// Starts from the button's current palette, so a new title keeps the background picture set there
// earlier.
void setWhiteTitle(QPushButton *button, const QString &title)
{
    button->setText(title);
    QPalette colors = button->palette();
    colors.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(colors);
}

} // namespace

TWCourseView::TWCourseView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_model(new TWCourseViewModel(this))
{
    // Silent unless logging rules enable it, as the category starts at info level.
    qCDebug(lcKeloCourses) << "course view created";
    setGeometry(frame);
    const int height = frame.height();
    setAttribute(Qt::WA_TranslucentBackground);
    if (parent != nullptr)
        Autoresizing::setAutoresizingMask(this, FlexibleWidth | FlexibleHeight);
    setHidden(true);

    // Asks for new values but not for the initial one: the start button does not exist yet, and
    // buildSessionButtons gives it its first title itself.
    m_titleObservation = observe(
        m_model, QStringLiteral("sessionButtonTitle"),
        [this](const KeyValueChange &change) {
            if (change.hasNewValue())
                retitleStartButton();
        },
        ObservingOption::New, this);

    m_bannerViewController = new TWDashboardBannerViewController(this);
    // Both strips are placed 0 wide and gain their width through the mask as the panel widens,
    // which suits a panel that is itself created 0 wide.
    place(m_bannerViewController->view(),
        QRect(0, height - kDashboardBannerHeight, 0, kDashboardBannerHeight), kStripMask);

    m_courseTitleViewController = new TWCourseViewCourseTitleViewController(this);
    place(m_courseTitleViewController->view(), QRect(0, height - 90, 0, 35), kStripMask);

    // These starting frames are those of a panel with banner and buttons both showing. For a
    // height of 600 the title is at 510, the buttons at 465 and the details are 505 high, the same
    // figures updateUIFrames gives for that state.
    buildSessionButtons(height);
    buildDetails(height);
    // With the banner hidden the details reach up beside the buttons; the buttons stay on top, where
    // the pointer finds them.
    m_sessionButtonContainerView->raise();
    hideStartTimes();
}

TWCourseView::~TWCourseView()
{
    qCDebug(lcKeloCourses) << "course view released";
}

// Ends both observations, so title changes and gateway changes no longer reach the panel's
// widgets.
void TWCourseView::cleanup()
{
    m_titleObservation.unobserve();
    m_gatewayObservation.unobserve();
}

void TWCourseView::buildSessionButtons(int height)
{
    m_sessionButtonContainerView = new QWidget(this);
    place(m_sessionButtonContainerView, QRect(0, height - 135, 381, 40), kFixedMargins);

    m_quizzingStartSessionButton = new QPushButton(m_sessionButtonContainerView);
    place(m_quizzingStartSessionButton, kStartButtonFrame, kFixedMargins);
    m_quizzingStartSessionButton->setFlat(true);
    // The session is started by keys as well: Tab reaches the button, Space and Return press it.
    m_quizzingStartSessionButton->setFocusPolicy(Qt::StrongFocus);
    m_quizzingStartSessionButton->setAutoDefault(true);
    TWFocusRing::attach(m_quizzingStartSessionButton);
    m_quizzingStartSessionButton->setFont(TWWindowControllerBase::systemFont(12));
    // Being flat, the button would not paint its background by itself; the fill uses the Button
    // brush, which holds the picture made to the button's size.
    m_quizzingStartSessionButton->setAutoFillBackground(true);
    QPalette startColors = m_quizzingStartSessionButton->palette();
    startColors.setBrush(QPalette::Button, CourseImages::pixmap(kStartButtonImage, kStartButtonFrame.size()));
    m_quizzingStartSessionButton->setPalette(startColors);
    retitleStartButton();
    // The button passes itself as the notification's sender, whereas a start from the menu passes
    // the view.
    connect(m_quizzingStartSessionButton, &QPushButton::clicked, this,
        [this] { startCourseSession(m_quizzingStartSessionButton); });

    m_sessionPopUpButton = new TWCustomPopUpButton(m_sessionButtonContainerView);
    m_sessionPopUpButton->setObjectName(QStringLiteral("sessionPopUpButton"));
    place(m_sessionPopUpButton, kPopUpFrame, kFixedMargins);
    // Only its menu is ever seen: the arrow button opens it. The menu gets colours of its own, or it would
    // take the button's transparent ones.
    m_sessionPopUpButton->setStyleSheet(QStringLiteral(
        "QComboBox { background: transparent; border: none; color: transparent; }"
        "QComboBox::drop-down { border: none; width: 0; }"
        "QComboBox QAbstractItemView { color: #1d2226; background: white; border: 1px solid #b9bfc4; "
        "selection-color: white; selection-background-color: #3875d7; }"
        "QComboBox QAbstractItemView::item { padding: 3px 10px; }"));
    // The positions matter: sessionPopUpButtonItemWasSelected takes 1 as polling and 2 as
    // quizzing. Item 0 is the empty title.
    m_sessionPopUpButton->addItems(
        { QString(), localized(kStartPollingSession), localized(kStartQuizzingSession) });
    // A pull-down's title item is its face, never a line of its menu; the menu is as wide as its titles
    // rather than the narrow button. Its lines are drawn as the list's own (not as the button's menu
    // items), so that they take the list's colours above.
    m_sessionPopUpButton->setItemDelegate(new QStyledItemDelegate(m_sessionPopUpButton));
    if (auto *menu = qobject_cast<QListView *>(m_sessionPopUpButton->view())) {
        menu->setObjectName(QStringLiteral("sessionMenu"));
        // Hiding the row does not renumber the others, so the two choices still report 1 and 2.
        menu->setRowHidden(0, true);
        menu->setMinimumWidth(menu->sizeHintForColumn(0) + 40);
    }
    m_sessionPopUpButton->setIsIgnoreInput(true);
    // Unseen, it is no stop for Tab: an arrow key on it would start a session the instructor never saw
    // chosen.
    m_sessionPopUpButton->setFocusPolicy(Qt::NoFocus);
    connect(
        m_sessionPopUpButton, &QComboBox::activated, this, &TWCourseView::sessionPopUpButtonItemWasSelected);

    m_chooseSessionButton = new QPushButton(m_sessionButtonContainerView);
    m_chooseSessionButton->setObjectName(QStringLiteral("chooseSessionButton"));
    place(m_chooseSessionButton, kChooseButtonFrame, kFixedMargins);
    m_chooseSessionButton->setFlat(true);
    m_chooseSessionButton->setFocusPolicy(Qt::StrongFocus);
    m_chooseSessionButton->setAutoDefault(true);
    TWFocusRing::attach(m_chooseSessionButton);
    m_chooseSessionButton->setIcon(CourseImages::icon(kStartButtonEndImage, kChooseButtonFrame.size()));
    m_chooseSessionButton->setIconSize(kChooseButtonFrame.size());
    m_chooseSessionButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    connect(m_chooseSessionButton, &QPushButton::clicked, this,
        [this] { chooseSessionButtonPressed(m_chooseSessionButton); });

    m_moviraImage = new TWLabel(m_sessionButtonContainerView);
    m_moviraImage->setScaledContents(true);
    m_moviraImage->setPixmap(
        CourseImages::pixmap(kMoviraConnectImage, QSize(kMoviraImageSide, kMoviraImageSide)));
    m_moviraLabel = new TWLabel(localized(kMoviraEnabled), m_sessionButtonContainerView);
    QFont labelFont(QStringLiteral("Helvetica"));
    labelFont.setPixelSize(12);
    m_moviraLabel->setFont(labelFont);
    // Its text starts at the top of its frame, level with the icon.
    m_moviraLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TWColor::setTextColor(m_moviraLabel, QColor::fromRgbF(0.21f, 0.29f, 0.33f));
    // Needs both widgets, so it comes after they are created and before their masks are set.
    updateMoviraImageFrame();
    Autoresizing::setAutoresizingMask(m_moviraImage, kFixedMargins);
    Autoresizing::setAutoresizingMask(m_moviraLabel, kFixedMargins);

    // The Initial option asks for the present state as well as later changes, so icon and label
    // start out matching the gateway. Both must exist by now, because the handler uses them.
    m_gatewayObservation = observe(
        &GatewayPort::current(), QStringLiteral("IsMoviraGatewayConnected"),
        [this](const KeyValueChange &change) {
            const bool connected = change.newValue.toBool();
            m_moviraImage->setHidden(!connected);
            m_moviraLabel->setHidden(!connected);
        },
        ObservingOption::Initial, this);
}

void TWCourseView::buildDetails(int height)
{
    // As high as the details are when banner and buttons both show; updateUIFrames changes the
    // height later.
    m_containerView = new QWidget(this);
    place(m_containerView, QRect(0, 0, 0, height - 95), FlexibleWidth | FlexibleHeight);

    // The container takes its children in this order: captions, separators, values, then the meeting times.
    int separatorY = height - kFirstSeparatorOffset;
    // Each pass notes a separator and the value row under it, then steps down 28 + 1 + 8 = 37.
    // With a height of 600 the first separator is at 450, its caption at 422, its value at 421 and
    // the next separator at 413.
    std::vector<int> separators;
    std::vector<int> valueYs;
    for (const char *caption : kCaptions) {
        separators.push_back(separatorY);
        const int captionY = separatorY - 28;
        QLabel *label = TWWindowControllerBase::label(QString::fromUtf8(caption), QRect());
        label->setParent(m_containerView);
        label->setFont(TWWindowControllerBase::systemFont(14));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(label, QRect(kCaptionX, captionY, 150, kFieldHeight), kFixedMargins);
        valueYs.push_back(captionY - 1);
        separatorY = captionY - 1 - 8;
    }
    // A sixth separator closes the five rows and heads the meeting times: at 265 for a height of
    // 600, with the caption at 237.
    separators.push_back(separatorY);
    const int meetingCaptionY = separatorY - 28;
    QLabel *meetingCaption = TWWindowControllerBase::label(QString::fromUtf8(kMeetingTimesCaption), QRect());
    meetingCaption->setParent(m_containerView);
    meetingCaption->setFont(TWWindowControllerBase::systemFont(14));
    meetingCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(meetingCaption, QRect(kCaptionX, meetingCaptionY, 150, kFieldHeight), kFixedMargins);

    for (int y : separators) {
        QWidget *separator = TWWindowControllerBase::line(QRect());
        separator->setParent(m_containerView);
        place(separator, QRect(kSeparatorX, y, kSeparatorWidth, 1), kFixedMargins);
    }

    m_institutionNameField = TWWindowControllerBase::label(QString(), QRect());
    m_institutionNameField->setParent(m_containerView);
    m_institutionNameField->setFont(TWWindowControllerBase::systemFont(13));
    place(m_institutionNameField, QRect(kValueX, valueYs[0], kValueWidth, kFieldHeight), kFixedMargins);
    // The four fields after the institution are links, as an instructor can fill in a missing
    // value from here; the institution is a plain label.
    m_courseIDField = valueLink(valueYs[1]);
    m_termField = valueLink(valueYs[2]);
    m_startDateField = valueLink(valueYs[3]);
    m_endDateField = valueLink(valueYs[4]);

    buildMeetingTimes(meetingCaptionY);
}

// Makes a value field that asks to edit the course when clicked. setLinkActions later removes and
// restores this same action, so a change to it has to be made in both places.
TWClickableTextField *TWCourseView::valueLink(int y)
{
    TWClickableTextField *field = TWWindowControllerBase::clickableLabel(
        QString::fromUtf8(kNotSpecified), [this](TWClickableTextField *sender) { editCourse(sender); }, this,
        QRect());
    field->setParent(m_containerView);
    field->setFont(TWWindowControllerBase::systemFont(13));
    field->setTextColor(TWColor::hyperlinkTextColor());
    place(field, QRect(kValueX, y, kValueWidth, kFieldHeight), kFixedMargins);
    return field;
}

// Creates a label and a time for each weekday, 25 apart, with Monday level with the caption's
// value row. For a caption at 237 Monday is at 236 and Sunday at 86. These are only starting
// places: layoutMeetingTimes closes the gaps left by days without a meeting.
void TWCourseView::buildMeetingTimes(int captionY)
{
    for (int day = 0; day < kWeekdayCount; ++day) {
        const int y = captionY - 1 - day * kMeetingRowStep;
        QLabel *label = TWWindowControllerBase::label(QString::fromUtf8(kWeekdayLabels[day]), QRect());
        label->setParent(m_containerView);
        label->setFont(TWWindowControllerBase::systemFont(13));
        place(label, QRect(kValueX, y, 40, kFieldHeight), kFixedMargins);
        m_weekdayLabels.at(size_t(day)) = label;
    }
    for (int day = 0; day < kWeekdayCount; ++day) {
        QLabel *time = TWWindowControllerBase::label(QString(), QRect());
        time->setParent(m_containerView);
        time->setFont(TWWindowControllerBase::systemFont(13));
        // Read back from the label, so the time lines up with it; this is why the labels are made
        // in a loop of their own first.
        const QRect labelFrame = FlippedGeometry::frame(weekdayLabel(day));
        place(time, QRect(labelFrame.x() + 40, labelFrame.y(), kValueWidth, kFieldHeight), kFixedMargins);
        m_weekdayTimes.at(size_t(day)) = time;
    }
    // Shares Monday's row, which is free whenever the course has no meeting times.
    m_editMeetingTimesField = valueLink(captionY - 1);
}

void TWCourseView::retitleStartButton()
{
    setWhiteTitle(m_quizzingStartSessionButton, m_model->sessionButtonTitle());
}

// The container is unhidden before the layout, because updateUIFrames does not move a hidden one
// and would leave it at an outdated height.
void TWCourseView::showSessionButtons()
{
    m_sessionButtonContainerView->setHidden(false);
    updateUIFrames();
}

void TWCourseView::hideSessionButtons()
{
    m_sessionButtonContainerView->setHidden(true);
    updateUIFrames();
}

// The banner is a single view shared with the archived message, so its text, colour and action are
// replaced before it is shown. The model's flag is set before the layout, which reads it.
void TWCourseView::updateIsAttendanceSessionActiveState(bool active)
{
    m_model->setIsAttendanceSessionActive(active);
    if (active) {
        updateBannerWithLabelText(TWStrings::attendanceBannerLabel(), TWStrings::attendanceBannerButtonText(),
            TWColor::attendanceBannerBackgroundColor(), [this] {
                NotificationCenter::defaultCenter().post(
                    QString::fromUtf8(kDisplayAttendeesWindowNotification), this);
            });
    }
    // An inactive report hides whatever the banner was showing, the archived message included.
    m_bannerViewController->updateIsViewHiddenState(!active);
    m_model->setIsBannerHidden(!active);
    updateUIFrames();
}

// Changes only the model's flag. Neither the banner nor the layout follows until another call
// updates them, such as hideSessionButtons for the layout.
void TWCourseView::updateIsBannerHidden(bool hidden)
{
    m_model->setIsBannerHidden(hidden);
}

// Fills and shows the banner but does not lay the panel out. A caller sets the flag with
// updateIsBannerHidden(false) and calls hideSessionButtons first, so the room is already there.
void TWCourseView::showArchivedCoursesBanner()
{
    updateBannerWithLabelText(TWStrings::archivedCourseBannerLabel(),
        TWStrings::archivedCourseBannerButtonText(), TWColor::archivedCourseBannerBackgroundColor(), [this] {
            NotificationCenter::defaultCenter().post(QString::fromUtf8(kUnarchiveCourseNotification), this);
        });
    m_bannerViewController->updateIsViewHiddenState(false);
    m_model->setIsBannerHidden(false);
}

// Hides the shared banner whatever it shows, an attendance message included, and lets the title
// move up into its place.
void TWCourseView::hideArchivedCoursesBanner()
{
    m_bannerViewController->updateIsViewHiddenState(true);
    m_model->setIsBannerHidden(true);
    updateUIFrames();
}

// Only fills the banner; showing it is left to the caller. The action replaces the previous one,
// so a press runs just the action of the message now on show.
void TWCourseView::updateBannerWithLabelText(const QString &labelText, const QString &buttonText,
    const QColor &backgroundColor, std::function<void()> buttonActionBlock)
{
    m_bannerViewController->updateLabelText(labelText);
    m_bannerViewController->updateButtonText(buttonText);
    m_bannerViewController->updateBackgroundColor(backgroundColor);
    m_bannerViewController->updateButtonActionBlock(std::move(buttonActionBlock));
}

// Places title, buttons and details for the four combinations of banner and buttons. It works from
// the current height and two hidden states, so it can be called again at any time with the same
// result.
void TWCourseView::updateUIFrames()
{
    const int height = this->height();
    const bool bannerHidden = m_model->isBannerHidden();
    const bool buttonsHidden = m_sessionButtonContainerView->isHidden();
    // The title takes the banner's place when it is hidden; the buttons sit under the title.
    const int titleY = bannerHidden ? height - 50 : height - 90;
    moveToY(m_courseTitleViewController->view(), titleY);
    if (!buttonsHidden)
        moveToY(m_sessionButtonContainerView, titleY - 45);
    // For a height of 600 the details are 505 high with both banner and buttons, 545 with just one
    // of them, and 565 with neither.
    int detailsHeight = height - 55;
    if (!bannerHidden && !buttonsHidden)
        detailsHeight = height - 95;
    else if (bannerHidden && buttonsHidden)
        detailsHeight = height - 35;
    // The rectangle keeps its y, which is the lower edge here, so the container grows and shrinks
    // at the top and its rows move along with the title.
    QRect details = FlippedGeometry::frame(m_containerView);
    details.setHeight(detailsHeight);
    FlippedGeometry::setFrame(m_containerView, details);
}

// Opens the hidden pop-up's menu and then moves it. The order matters: the menu's window has its
// size, and is visible, only after showPopup.
void TWCourseView::chooseSessionButtonPressed(QObject *sender)
{
    Q_UNUSED(sender);
    m_sessionPopUpButton->showPopup();
    // The hidden pop-up button would open its menu at its own place, right of the arrow: the menu drops
    // from the start button instead, as a pull-down's does, or rises above it where the screen ends.
    QWidget *menu = m_sessionPopUpButton->view() ? m_sessionPopUpButton->view()->window() : nullptr;
    const QScreen *screen = m_quizzingStartSessionButton->screen();
    if (menu == nullptr || screen == nullptr || !menu->isVisible())
        return;
    // Global coordinates are needed because the menu is a window of its own; y counts downwards
    // here, unlike in the panel's frames.
    const QRect start(
        m_quizzingStartSessionButton->mapToGlobal(QPoint(0, 0)), m_quizzingStartSessionButton->size());
    const QRect available = screen->availableGeometry();
    // QRect's bottom is the last row inside it, so adding 1 puts the menu directly under the
    // button without covering it.
    QRect frame(QPoint(start.left(), start.bottom() + 1), menu->size());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(start.top() - 1);
    // Keeps the menu within the screen's width. On a screen spanning 0 to 1919 a menu 200 wide
    // starts at 1720 at most. The inner max keeps the upper limit from falling below the lower
    // one, which std::clamp does not allow, so a menu wider than the screen starts at its left
    // edge.
    frame.moveLeft(std::clamp(
        frame.left(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    menu->move(frame.topLeft());
}

// Runs for a choice in the menu and, through startPollingSession, for a start from elsewhere. The
// controls are disabled before anything is posted, so a handler that enables them during the post
// has the last word. QComboBox sends activated only for a user's choice, so resetting the index
// does not call this again.
void TWCourseView::sessionPopUpButtonItemWasSelected(int index)
{
    controlsShouldBeEnabled(false);
    // A pull-down keeps its title item chosen.
    m_sessionPopUpButton->setCurrentIndex(0);
    if (index == 2)
        NotificationCenter::defaultCenter().post(
            QString::fromUtf8(kDisplayCreateQuizzingSessionWindowNotification), this);
    else if (index == 1)
        startCourseSession(this);
}

void TWCourseView::setSessionButtonTitle(const QString &title)
{
    m_model->setSessionButtonTitle(title);
}

// Works the places out from the buttons' frames: x is 27 + 176 + 32 + 10 = 245 and y is 8, so the
// text starts at 245 + 21 + 6 = 272. Changing a button's width moves icon and text along.
void TWCourseView::updateMoviraImageFrame()
{
    const int x = kStartButtonFrame.x() + kStartButtonFrame.width() + kChooseButtonFrame.width() + 10;
    const int y = kStartButtonFrame.y() + 8;
    FlippedGeometry::setFrame(m_moviraImage, QRect(x, y, kMoviraImageSide, kMoviraImageSide));
    // The text keeps a little room from its icon.
    FlippedGeometry::setFrame(m_moviraLabel, QRect(x + kMoviraImageSide + kMoviraLabelGap, y - 11, 100, 30));
}

// Keeps the course, which canStartPollingSession checks for, and refills each field from it. A
// null course is ignored, so the panel goes on showing the previous one.
void TWCourseView::setCourseInfoForIndex(const JsonDictPtr &course)
{
    if (course == nullptr)
        return;
    m_instructorCourse = course;
    fillLink(m_courseIDField, course->value(QString::fromUtf8(COURSE_COURSE_ID_KEY)).toString());
    fillLink(m_termField, course->value(QString::fromUtf8(COURSE_TERM_KEY)).toString());
    fillDate(m_startDateField, course->value(QString::fromUtf8(COURSE_START_DATE_KEY)));
    fillDate(m_endDateField, course->value(QString::fromUtf8(COURSE_END_DATE_KEY)));
    m_institutionNameField->setText(course->value(QString::fromUtf8(COURSE_INSTITUTION_NAME_KEY)).toString());
    fillMeetingTimes(course->value(QString::fromUtf8(COURSE_MEETING_TIMES_KEY)));
    resizeTextFieldIdealWidth(m_editMeetingTimesField);
    m_courseTitleViewController->updateCourseTitleString(
        course->value(QString::fromUtf8(COURSE_NAME_KEY)).toString());
}

// An existing value becomes plain text, while an empty one turns into a "Not Specified" link that
// opens the course for editing. The width is set last because it depends on the new text.
void TWCourseView::fillLink(TWClickableTextField *field, const QString &value)
{
    const bool specified = !value.isEmpty();
    field->setEnabledAndColor(!specified);
    field->setText(specified ? value : localized(kNotSpecified));
    resizeTextFieldIdealWidth(field);
}

// Zero seconds means that no date is set and gives the link; other values are formatted as a date
// in local time.
void TWCourseView::fillDate(TWClickableTextField *field, const JsonValue &seconds)
{
    const qint64 value = seconds.toInt64();
    field->setEnabledAndColor(value == 0);
    field->setText(value != 0
            ? TWDateFormatter::courseDateFormatter()->stringFromDate(QDateTime::fromSecsSinceEpoch(value))
            : localized(kNotSpecified));
    resizeTextFieldIdealWidth(field);
}

// Starts from a clean state, with all days hidden and the edit link showing, so nothing of the
// previous course remains. With no times it stops there. Otherwise it shows one row per weekday
// that occurs, in weekday order whatever the list's order.
void TWCourseView::fillMeetingTimes(const JsonValue &meetingTimes)
{
    hideStartTimes();
    moveEditMeetingTimesToField(QString::fromUtf8(kMeetingTimesDefaultKey));
    const JsonListPtr times = meetingTimes.toList();
    if (times == nullptr || times->isEmpty()) {
        layoutMeetingTimes();
        return;
    }
    const QLocale locale;
    int latestDay = 0;
    for (const JsonValue &entry : *times) {
        // Only the weekday and the time of day in the local zone count.
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(entry.toInt64());
        // Qt counts Monday as 1 and Sunday as 7, so Wednesday gives 2. An invalid date reports 0
        // and gives -1, which the check below skips.
        const int day = moment.date().dayOfWeek() - 1;
        if (!KELO_SOFT_ASSERT(lcKeloCourses(), day >= 0 && day < kWeekdayCount))
            continue;
        weekdayLabel(day)->setHidden(false);
        weekdayTime(day)->setHidden(false);
        // Two entries on the same weekday share one row, and the later one in the list replaces
        // the text. A meeting at 13:30 reads 01:30 PM in an English locale.
        weekdayTime(day)->setText(locale.toString(moment.time(), QString::fromUtf8(kMeetingTimeFormat)));
        latestDay = std::max(latestDay, day);
    }
    // The rows have to be in their final places before the edit link is moved, as it is positioned
    // from the latest day's row.
    layoutMeetingTimes();
    moveEditMeetingTimesToField(weekdayKey(latestDay));
}

// Walks the week from Monday's row and steps down only after a day that is shown. With Monday,
// Wednesday and Friday shown and Monday at 236, Wednesday lands at 211 and Friday at 186. Monday
// never moves, so repeated calls start from the same place.
void TWCourseView::layoutMeetingTimes()
{
    int y = FlippedGeometry::frame(weekdayTime(0)).y();
    for (int day = 0; day < kWeekdayCount; ++day) {
        moveToY(weekdayTime(day), y);
        moveToY(weekdayLabel(day), y);
        // isHidden tells whether the widget itself was hidden, so the rows come out right even
        // while the whole panel is not on screen.
        if (!weekdayTime(day)->isHidden())
            y -= kMeetingRowStep;
    }
}

void TWCourseView::hideStartTimes()
{
    for (int day = 0; day < kWeekdayCount; ++day) {
        weekdayLabel(day)->setHidden(true);
        weekdayTime(day)->setHidden(true);
    }
}

// The default key shows the link in Monday's row. A weekday's key moves it one step below that day
// and leaves it hidden, since the times themselves are on show. An unknown or empty key leaves it
// hidden where it is.
void TWCourseView::moveEditMeetingTimesToField(const QString &key)
{
    m_editMeetingTimesField->setHidden(true);
    if (key == QLatin1String(kMeetingTimesDefaultKey)) {
        moveToY(m_editMeetingTimesField, FlippedGeometry::frame(weekdayTime(0)).y());
        m_editMeetingTimesField->setHidden(false);
        return;
    }
    for (int day = 0; day < kWeekdayCount; ++day) {
        if (key == QLatin1String(kWeekdayKeys[day])) {
            moveToY(m_editMeetingTimesField, FlippedGeometry::frame(weekdayTime(day)).y() - kMeetingRowStep);
            return;
        }
    }
}

// The empty string returned for a day out of range matches no key in moveEditMeetingTimesToField.
QString TWCourseView::weekdayKey(int day)
{
    if (!KELO_SOFT_ASSERT(lcKeloCourses(), day >= 0 && day < kWeekdayCount))
        return QString();
    return QString::fromUtf8(kWeekdayKeys[day]);
}

// Disables the controls first, so a second press cannot ask for another session while the first is
// starting.
void TWCourseView::startCourseSession(QObject *sender)
{
    controlsShouldBeEnabled(false);
    NotificationCenter::defaultCenter().post(QString::fromUtf8(kStartCourseSessionNotification), sender);
}

bool TWCourseView::canStartPollingSession() const
{
    // The button's own state, not whether it is on screen: the dashboard's other tabs hide the course view,
    // and the Session menu starts the chosen course's session from them too.
    return m_instructorCourse != nullptr && m_quizzingStartSessionButton->isEnabled()
        && !m_quizzingStartSessionButton->isHidden() && !m_sessionButtonContainerView->isHidden();
}

// Takes the same path as the menu's polling item, and reports whether a start was requested, not
// whether the session has begun.
bool TWCourseView::startPollingSession()
{
    if (!canStartPollingSession())
        return false;
    sessionPopUpButtonItemWasSelected(1);
    return true;
}

// Ends the wait begun by startCourseSession or by a choice in the menu.
void TWCourseView::sessionStarted(const Notification &notification)
{
    Q_UNUSED(notification);
    controlsShouldBeEnabled(true);
}

// Covers everything that starts a session or edits the course, so neither can happen during a
// start. It also decides canStartPollingSession, which reads the start button's enabled state.
void TWCourseView::controlsShouldBeEnabled(bool enabled)
{
    m_quizzingStartSessionButton->setEnabled(enabled);
    m_sessionPopUpButton->setEnabled(enabled);
    m_chooseSessionButton->setEnabled(enabled);
    m_courseTitleViewController->updateEditButtonEnabledState(enabled);
    setLinkActions(enabled);
}

// Swaps only the links' actions. Whether a field is a link or plain text stays as fillLink and
// fillDate left it.
void TWCourseView::setLinkActions(bool enabled)
{
    // The links keep their colour: a disabled "Not Specified" still looks like a link but does nothing.
    for (TWClickableTextField *field :
        { m_courseIDField, m_termField, m_startDateField, m_endDateField, m_editMeetingTimesField }) {
        if (enabled)
            field->setAction([this](TWClickableTextField *sender) { editCourse(sender); }, this);
        else
            field->setAction({}, nullptr);
    }
}

// Narrows the field to its text, so the empty space to the right of a link does not react to
// clicks. It has to run after the text is set; the height and left edge stay.
void TWCourseView::resizeTextFieldIdealWidth(QLabel *field)
{
    if (!KELO_SOFT_ASSERT(lcKeloCourses(), field != nullptr))
        return;
    field->resize(field->sizeHint().width(), field->height());
}

// The clicked field goes along as the sender, which lets a receiver tell which value was pressed.
void TWCourseView::editCourse(QObject *sender)
{
    NotificationCenter::defaultCenter().post(QString::fromUtf8(kEditCourseNotification), sender);
}
