// The course panel, its meeting times, its banner and the add-course view, offscreen: what a course fills in,
// where the rows and the banner go, what the controls post and when they come back.
#include "LayoutChecks.h"
#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"
#include "courses/TWCourseViewCourseTitleViewController.h"
#include "courses/TWCourseViewModel.h"
#include "session/toolbar/MasterToolbarWindow.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomPopUpButton.h"
#include "widgets/TWDashboardBannerModel.h"
#include "widgets/TWDashboardBannerViewController.h"

#include "records/KeloCourse.h"

#include "doubles/FakeGatewayPort.h"
#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

// Expected y values are written as offsets from this height because FlippedGeometry counts y
// upward from the bottom edge. The 40 high banner at the top of the 600 high panel has y 560, and
// a lower row has a smaller y.
constexpr int kHeight = 600;
constexpr int kWidth = 820;
// Monday's row in the details container, as built.
constexpr int kMondayY = kHeight - 364;

// Records the notifications of the given names, in order.
struct Posts : QObject {
    // Tests compare object by address to learn which control posted; it is neither owned nor
    // dereferenced here.
    struct Post {
        QString name;
        QObject *object;
    };
    std::vector<Post> posts;

    // A null sender means posts from any object are recorded. The handlers capture this, so the
    // recorder has to stay where it was built.
    explicit Posts(const QStringList &names)
    {
        for (const QString &name : names)
            NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification &n) {
                    posts.push_back({ n.name, n.object });
                });
    }
    // Removal goes by observer, so one call covers all the names, as well as any further handler a
    // test registers under the same recorder.
    ~Posts() override { NotificationCenter::defaultCenter().removeObserver(this); }
};

const QStringList kPanelNotifications { QString::fromUtf8(kStartCourseSessionNotification),
    QString::fromUtf8(kDisplayCreateQuizzingSessionWindowNotification),
    QString::fromUtf8(kEditCourseNotification), QString::fromUtf8(kDisplayAttendeesWindowNotification),
    QString::fromUtf8(kUnarchiveCourseNotification) };

// A fixed zone and an English locale, so weekdays and times read the same on every machine.
class CoursePanel : public ::testing::Test {
protected:
    // Order matters here. The old zone and locale are saved before they are overwritten, and the
    // fake gateway becomes current before the panel is built, because a panel takes its station
    // indicator from the gateway at construction.
    void SetUp() override
    {
        m_oldTz = qgetenv("TZ");
        // qgetenv returns an empty array both for an unset variable and for an empty one, so this
        // flag is what tells TearDown whether to restore TZ or remove it.
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "America/New_York");
        // The C library caches the zone; tzset makes it read the changed TZ again.
        tzset();
        // A default-constructed QLocale is a copy of the current default, so this has to run
        // before setDefault.
        m_oldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        GatewayPort::setCurrent(&m_gateway);
        m_host.resize(kWidth, kHeight);
        // The panel is built with zero width and widened afterwards, so the frames the tests
        // expect are those that hold after a resize.
        panel = new TWCourseView(QRect(0, 0, 0, kHeight), &m_host);
        panel->resize(kWidth, kHeight);
        panel->setHidden(false);
        m_host.show();
    }

    void TearDown() override
    {
        // The panel is a child of m_host and would otherwise live until the fixture's members are
        // destroyed. Deleting it first lets it go while the gateway is still current, and Qt takes
        // a deleted child off its parent's list, so it is not deleted twice.
        delete panel;
        GatewayPort::setCurrent(nullptr);
        QLocale::setDefault(m_oldLocale);
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        // Without this the C library would carry the test's zone into whatever runs next in the
        // process.
        tzset();
    }

    // Reads the arguments in the zone in force at the moment of the call. In New York in January,
    // 9:05 becomes 14:05 UTC, so a value meant as New York time must be computed before a test
    // switches TZ.
    static qint64 local(int year, int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
    }

    // A complete course except for its end date, where 0 stands for no date. The default argument
    // is evaluated at each call, so two courses never share one meeting time list.
    static JsonDictPtr course(const JsonListPtr &meetingTimes = JsonList::create())
    {
        return JsonDict::create({
            { QString::fromUtf8(COURSE_NAME_KEY), QStringLiteral("Astronomy") },
            { QString::fromUtf8(COURSE_INSTITUTION_NAME_KEY), QStringLiteral("Northfield State") },
            { QString::fromUtf8(COURSE_COURSE_ID_KEY), QStringLiteral("AST 101") },
            { QString::fromUtf8(COURSE_TERM_KEY), QStringLiteral("Spring") },
            { QString::fromUtf8(COURSE_START_DATE_KEY), local(2024, 1, 15, 0, 0) },
            { QString::fromUtf8(COURSE_END_DATE_KEY), 0 },
            { QString::fromUtf8(COURSE_MEETING_TIMES_KEY), meetingTimes },
        });
    }

    // Bottom-up y within the parent, to match the expected values; QWidget::y() would count from
    // the top.
    static int y(const QWidget *widget) { return FlippedGeometry::frame(widget).y(); }

    // Links are judged by hasAction, not isEnabled: a field holding a real value is a disabled
    // widget showing plain text, yet its action is still taken away and given back together with
    // the other controls.
    void expectControlsEnabled(bool enabled)
    {
        EXPECT_EQ(panel->quizzingStartSessionButton()->isEnabled(), enabled);
        EXPECT_EQ(panel->chooseSessionButton()->isEnabled(), enabled);
        EXPECT_EQ(panel->sessionPopUpButton()->isEnabled(), enabled);
        EXPECT_EQ(panel->courseTitleViewController()->editButton()->isEnabled(), enabled);
        for (TWClickableTextField *link : { panel->courseIDField(), panel->termField(),
                 panel->startDateField(), panel->endDateField(), panel->editMeetingTimesField() })
            EXPECT_EQ(link->hasAction(), enabled);
    }

    // Members are destroyed in reverse order, so the gateway, declared first, outlives the host
    // widget.
    FakeGatewayPort m_gateway;
    QWidget m_host;
    TWCourseView *panel = nullptr;

private:
    QByteArray m_oldTz;
    bool m_hadTz = false;
    QLocale m_oldLocale;
};

// Two courses go through the same panel, so the second half also proves that fields already turned
// into plain text can become links again.
TEST_F(CoursePanel, ACourseFillsItsFieldsAndEmptyValuesBecomeLinksThatAskForTheSettings)
{
    panel->setCourseInfoForIndex(course());
    EXPECT_EQ(panel->institutionNameField()->text(), QStringLiteral("Northfield State"));
    EXPECT_EQ(panel->courseTitleViewController()->titleLabel()->text(), QStringLiteral("Astronomy"));
    EXPECT_EQ(panel->courseIDField()->text(), QStringLiteral("AST 101"));
    EXPECT_FALSE(panel->courseIDField()->isEnabled());
    EXPECT_EQ(panel->courseIDField()->textColor(), QColor(Qt::black));
    EXPECT_EQ(panel->termField()->text(), QStringLiteral("Spring"));
    // The start is midnight in New York, 05:00 UTC. In a zone further west the same moment would
    // read Jan 14, which is why the fixture fixes the zone.
    EXPECT_EQ(panel->startDateField()->text(), QStringLiteral("Jan 15, 2024"));
    EXPECT_FALSE(panel->startDateField()->isEnabled());
    EXPECT_EQ(panel->endDateField()->text(), QString::fromUtf8(kNotSpecified));
    EXPECT_TRUE(panel->endDateField()->isEnabled());
    EXPECT_EQ(panel->endDateField()->textColor(), TWColor::hyperlinkTextColor());
    // Fitted to the text, from the same origin.
    EXPECT_EQ(panel->courseIDField()->width(), panel->courseIDField()->sizeHint().width());

    // Created after the course is set, so it holds only what the clicks cause.
    Posts posts(kPanelNotifications);
    QTest::mouseClick(panel->courseIDField(), Qt::LeftButton);
    EXPECT_TRUE(posts.posts.empty()) << "a course ID that is there is plain text";

    // The next course has none of them: every value turns into a link, and each posts with itself.
    JsonDictPtr empty = course();
    // Three ways for a value to be missing are covered: an empty string, an absent key and a zero
    // date. The end date is already 0 and the meeting time list already empty.
    empty->insert(QString::fromUtf8(COURSE_COURSE_ID_KEY), QStringLiteral(""));
    empty->remove(QString::fromUtf8(COURSE_TERM_KEY));
    empty->insert(QString::fromUtf8(COURSE_START_DATE_KEY), 0);
    panel->setCourseInfoForIndex(empty);
    for (TWClickableTextField *link : { panel->courseIDField(), panel->termField(), panel->startDateField(),
             panel->endDateField(), panel->editMeetingTimesField() }) {
        EXPECT_EQ(link->text(), QString::fromUtf8(kNotSpecified));
        EXPECT_EQ(link->textColor(), TWColor::hyperlinkTextColor());
        QTest::mouseClick(link, Qt::LeftButton);
        // Stops the test before back() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(posts.posts.empty());
        EXPECT_EQ(posts.posts.back().name, QString::fromUtf8(kEditCourseNotification));
        EXPECT_EQ(posts.posts.back().object, link);
    }
    // Five links clicked once each: the total rules out a click that posts twice, which looking at
    // the last post alone would miss.
    EXPECT_EQ(posts.posts.size(), 5u);

    // No course leaves the panel as it was.
    panel->setCourseInfoForIndex(nullptr);
    EXPECT_EQ(panel->instructorCourse(), empty);
}

TEST_F(CoursePanel, TheStartButtonPostsAndDisablesTheControlsUntilTheSessionStarted)
{
    panel->setCourseInfoForIndex(course());
    QObject toolbar;
    // The handler is bound to one sender, so only posts made with toolbar as their object reach
    // sessionStarted. The second toolbar further down relies on this.
    NotificationCenter::defaultCenter().addObserver(panel,
        QString::fromUtf8(kMasterToolbarSessionStartedNotification), &toolbar,
        [this](const Notification &n) { panel->sessionStarted(n); });

    Posts posts(kPanelNotifications);
    // Starts false, so the later check fails both when the button was still enabled during the
    // post and when the handler never ran.
    bool disabledBeforePost = false;
    // Looks at the button while the notification is being delivered. Checking after the click
    // could not tell whether the controls were disabled before or after the post.
    NotificationCenter::defaultCenter().addObserver(
        &posts, QString::fromUtf8(kStartCourseSessionNotification), nullptr, [&](const Notification &) {
            disabledBeforePost = !panel->quizzingStartSessionButton()->isEnabled();
        });
    QTest::mouseClick(panel->quizzingStartSessionButton(), Qt::LeftButton);
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].name, QString::fromUtf8(kStartCourseSessionNotification));
    EXPECT_EQ(posts.posts[0].object, panel->quizzingStartSessionButton());
    EXPECT_TRUE(disabledBeforePost);
    expectControlsEnabled(false);
    // Inert, yet still drawn as a link.
    EXPECT_EQ(panel->endDateField()->textColor(), TWColor::hyperlinkTextColor());
    // The link has lost its action though not its colour, so the count must stay at the one post
    // from the start button.
    QTest::mouseClick(panel->endDateField(), Qt::LeftButton);
    EXPECT_EQ(posts.posts.size(), 1u);

    // Another toolbar's start changes nothing; this session's does.
    QObject otherToolbar;
    NotificationCenter::defaultCenter().post(
        QString::fromUtf8(kMasterToolbarSessionStartedNotification), &otherToolbar);
    expectControlsEnabled(false);
    NotificationCenter::defaultCenter().post(
        QString::fromUtf8(kMasterToolbarSessionStartedNotification), &toolbar);
    expectControlsEnabled(true);
    // The links must work again too, not merely report an action.
    QTest::mouseClick(panel->endDateField(), Qt::LeftButton);
    EXPECT_EQ(posts.posts.back().name, QString::fromUtf8(kEditCourseNotification));
}

TEST_F(CoursePanel, ThePullDownPostsThePanelsChoiceAndLeavesTheControlsDisabled)
{
    struct Case {
        int index;
        const char *posted; // null: nothing
    };
    // Item 2 asks for the quizzing window, item 1 starts a session, and item 0 posts nothing.
    for (const Case &c : { Case { 2, kDisplayCreateQuizzingSessionWindowNotification },
             Case { 1, kStartCourseSessionNotification }, Case { 0, nullptr } }) {
        SCOPED_TRACE(c.index);
        // Each round leaves the controls disabled, so they are enabled again here; otherwise the
        // later rounds would pass that check without the handler doing anything.
        panel->controlsShouldBeEnabled(true);
        Posts posts(kPanelNotifications);
        // Emitting the signal runs the panel's handler without opening a menu.
        Q_EMIT panel->sessionPopUpButton()->activated(c.index);
        if (c.posted == nullptr) {
            EXPECT_TRUE(posts.posts.empty());
        } else {
            ASSERT_EQ(posts.posts.size(), 1u);
            EXPECT_EQ(posts.posts[0].name, QString::fromUtf8(c.posted));
            // The pull-down posts with the panel as sender, whereas the start button posts with
            // itself. An observer that filters by sender has to allow for both.
            EXPECT_EQ(posts.posts[0].object, panel);
        }
        // This holds for index 0 as well: the controls go off even though nothing was posted.
        expectControlsEnabled(false);
        EXPECT_EQ(panel->sessionPopUpButton()->currentIndex(), 0);
    }
    // Its items, and it opens only through the arrow.
    EXPECT_EQ(panel->sessionPopUpButton()->itemText(1), QString::fromUtf8(kStartPollingSession));
    EXPECT_EQ(panel->sessionPopUpButton()->itemText(2), QString::fromUtf8(kStartQuizzingSession));
    EXPECT_TRUE(panel->sessionPopUpButton()->isIgnoreInput());
}

// The arrow's menu drops from the start button, on the screen, as a pull-down does.
TEST_F(CoursePanel, TheArrowsMenuOpensUnderTheStartButton)
{
    panel->setCourseInfoForIndex(course());
    panel->controlsShouldBeEnabled(true);
    QTest::mouseClick(panel->chooseSessionButton(), Qt::LeftButton);
    QWidget *menu = panel->sessionPopUpButton()->view()->window();
    // The menu is a window of its own, and its geometry means something only once the window
    // system has shown it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The menu is a top-level window, so its frame is already in screen coordinates; the two
    // buttons are mapped to the screen to be comparable.
    const QRect shown = menu->frameGeometry();
    const QRect start = globalRect(panel->quizzingStartSessionButton());
    const QRect arrow = globalRect(panel->chooseSessionButton());
    EXPECT_TRUE(isInside(shown, panel->screen()->availableGeometry()));
    EXPECT_LE(shown.left(), arrow.right()) << describe(shown).toStdString() << " starts right of the arrow";
    EXPECT_GE(shown.left(), start.left()) << describe(shown).toStdString();
    // Up to 8 pixels of gap or overlap are allowed for the popup's frame. With the button's bottom
    // at 500, a menu top from 492 to 508 passes.
    EXPECT_LE(std::abs(shown.top() - start.bottom()), 8)
        << describe(shown).toStdString() << " not under " << describe(start).toStdString();
    // An open popup takes the mouse input, so it is closed before the panel is torn down.
    panel->sessionPopUpButton()->hidePopup();
}

// The title and the action are separate: changing the text to the quizzing one leaves the click
// posting the same notification as before. The white text colour must also survive the change of
// title.
TEST_F(CoursePanel, TheSessionTitleFollowsTheModelInWhiteAndStillStartsAPoll)
{
    EXPECT_EQ(panel->quizzingStartSessionButton()->text(), QString::fromUtf8(kStartPollingSession));
    panel->setSessionButtonTitle(QString::fromUtf8(kStartQuizzingSession));
    EXPECT_EQ(panel->model()->sessionButtonTitle(), QString::fromUtf8(kStartQuizzingSession));
    EXPECT_EQ(panel->quizzingStartSessionButton()->text(), QString::fromUtf8(kStartQuizzingSession));
    EXPECT_EQ(panel->quizzingStartSessionButton()->palette().color(QPalette::ButtonText), QColor(Qt::white));
    Posts posts(kPanelNotifications);
    QTest::mouseClick(panel->quizzingStartSessionButton(), Qt::LeftButton);
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].name, QString::fromUtf8(kStartCourseSessionNotification));
}

TEST_F(CoursePanel, TitleButtonsAndDetailsMoveByBannerAndButtons)
{
    struct Case {
        bool bannerHidden;
        bool buttonsHidden;
        int titleY;
        int buttonsY; // 0: where they were
        // The heights do not come from adding fixed parts: of 600, the details get 565 with
        // neither banner nor buttons, 545 with either one and 505 with both. That is why all four
        // combinations are listed.
        int detailsHeight;
    };
    // A visible banner pushes the title and the buttons down by its 40 pixels: the title from 550
    // to 510, the buttons from 505 to 465.
    for (const Case &c : { Case { false, false, kHeight - 90, kHeight - 135, kHeight - 95 },
             Case { false, true, kHeight - 90, 0, kHeight - 55 },
             Case { true, false, kHeight - 50, kHeight - 95, kHeight - 55 },
             Case { true, true, kHeight - 50, 0, kHeight - 35 } }) {
        SCOPED_TRACE(testing::Message()
            << "banner hidden " << c.bannerHidden << ", buttons hidden " << c.buttonsHidden);
        // The buttons start somewhere the table never puts them, to see that a hidden row stays put.
        QRect buttons = FlippedGeometry::frame(panel->sessionButtonContainerView());
        buttons.moveTop(7);
        FlippedGeometry::setFrame(panel->sessionButtonContainerView(), buttons);
        panel->updateIsBannerHidden(c.bannerHidden);
        panel->sessionButtonContainerView()->setHidden(c.buttonsHidden);
        panel->updateUIFrames();
        EXPECT_EQ(y(panel->courseTitleViewController()), c.titleY);
        EXPECT_EQ(y(panel->sessionButtonContainerView()), c.buttonsY == 0 ? 7 : c.buttonsY);
        EXPECT_EQ(panel->containerView()->height(), c.detailsHeight);
        EXPECT_EQ(y(panel->containerView()), 0);
        // Whatever reaches up beside them, a click on the start button lands on it.
        if (!c.buttonsHidden) {
            // With the banner and buttons shown, the details reach up to 505 while the button row
            // starts at 465, so the two overlap in height. The buttons must therefore lie above
            // the details in stacking order, or the details would take the click.
            QPushButton *start = panel->quizzingStartSessionButton();
            // childAt returns the topmost visible child at a point in the panel's own top-down
            // coordinates, hence mapTo rather than the flipped frame.
            EXPECT_EQ(panel->childAt(start->mapTo(panel, start->rect().center())), start);
        }
    }
}

// Follows one panel from an archived course to an active one. No call to updateUIFrames is made
// here, so the show and hide methods must lay the panel out themselves.
TEST_F(CoursePanel, ArchivedThenActiveCourseAsTheDashboardChoosesThem)
{
    panel->setCourseInfoForIndex(course());
    Posts posts(kPanelNotifications);

    panel->updateIsBannerHidden(false);
    panel->hideSessionButtons();
    panel->showArchivedCoursesBanner();
    EXPECT_EQ(y(panel->courseTitleViewController()), kHeight - 90);
    EXPECT_TRUE(panel->sessionButtonContainerView()->isHidden());
    EXPECT_EQ(panel->containerView()->height(), kHeight - 55);
    TWDashboardBannerViewController *banner = panel->bannerViewController();
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->label()->text(), QStringLiteral("This course has been archived."));
    EXPECT_EQ(banner->button()->text(), QStringLiteral("Unarchive"));
    EXPECT_EQ(banner->palette().color(QPalette::Window), TWColor::archivedCourseBannerBackgroundColor());
    EXPECT_EQ(FlippedGeometry::frame(banner), QRect(0, kHeight - 40, kWidth, 40));
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].name, QString::fromUtf8(kUnarchiveCourseNotification));
    EXPECT_EQ(posts.posts[0].object, panel);

    panel->showSessionButtons();
    panel->hideArchivedCoursesBanner();
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(y(panel->courseTitleViewController()), kHeight - 50);
    EXPECT_EQ(y(panel->sessionButtonContainerView()), kHeight - 95);
    // The banner has gone and the buttons are back, so the height stays 545. Monday's row was
    // built at 236, 269 below the top of a 505 high container, and so must now sit at 545 - 269 =
    // 276.
    EXPECT_EQ(panel->containerView()->height(), kHeight - 55);
    // The rows keep their distance from the details' top edge.
    EXPECT_EQ(panel->containerView()->height() - y(panel->weekdayTime(0)), 364 - 95);
}

// Both messages share a single banner widget, so whichever call comes last decides what is seen.
TEST_F(CoursePanel, TheAttendanceBannerShowsWhileActiveAndAnInactiveReportHidesTheArchivedOneToo)
{
    Posts posts(kPanelNotifications);
    panel->updateIsAttendanceSessionActiveState(true);
    TWDashboardBannerViewController *banner = panel->bannerViewController();
    EXPECT_TRUE(panel->model()->isAttendanceSessionActive());
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->label()->text(), QStringLiteral("Course attendance is running."));
    EXPECT_EQ(banner->button()->text(), QStringLiteral("View Attendees"));
    EXPECT_EQ(banner->palette().color(QPalette::Window), TWColor::attendanceBannerBackgroundColor());
    EXPECT_EQ(y(panel->courseTitleViewController()), kHeight - 90);
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].name, QString::fromUtf8(kDisplayAttendeesWindowNotification));
    EXPECT_EQ(posts.posts[0].object, panel);

    // The inactive report hides the banner whatever it is showing. A caller that wants the
    // archived banner has to show it after reporting the attendance state.
    panel->showArchivedCoursesBanner();
    panel->updateIsAttendanceSessionActiveState(false);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(panel->model()->isBannerHidden());
    EXPECT_EQ(y(panel->courseTitleViewController()), kHeight - 50);
}

TEST_F(CoursePanel, MeetingTimesStackMondayFirstInTheLocalZone)
{
    // Monday 15 January 2024 and the days after it, in New York.
    struct Case {
        const char *name;
        std::vector<qint64> times;
        // Only visible rows are listed. A row's place in the vector gives its slot, so a weekday
        // without a meeting leaves no gap.
        std::vector<std::pair<int, QString>> rows; // weekday (Monday 0) and time, top to bottom
    };
    // The input order does not matter: Wednesday the 17th comes first in its list, yet Monday
    // takes the top slot. The 16th and the 23rd are both Tuesdays, so they share one row, which
    // shows 10:15.
    const std::vector<Case> cases {
        { "none", {}, {} },
        { "Wednesday then Monday", { local(2024, 1, 17, 13, 30), local(2024, 1, 15, 9, 5) },
            { { 0, QStringLiteral("09:05 AM") }, { 2, QStringLiteral("01:30 PM") } } },
        { "Sunday alone", { local(2024, 1, 21, 18, 0) }, { { 6, QStringLiteral("06:00 PM") } } },
        { "two on one weekday keep the later", { local(2024, 1, 16, 8, 0), local(2024, 1, 23, 10, 15) },
            { { 1, QStringLiteral("10:15 AM") } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JsonListPtr times = JsonList::create();
        for (qint64 t : c.times)
            times->append(t);
        // All cases run on the same panel, so each also checks that the rows of the case before it
        // were hidden again.
        panel->setCourseInfoForIndex(course(times));
        int shown = 0;
        for (int day = 0; day < TWCourseView::kWeekdayCount; ++day)
            shown += panel->weekdayTime(day)->isHidden() ? 0 : 1;
        // Counting the visible rows catches a stray weekday, which the loop over the expected rows
        // would not notice.
        EXPECT_EQ(shown, int(c.rows.size()));
        for (size_t row = 0; row < c.rows.size(); ++row) {
            const auto &[day, text] = c.rows[row];
            // Rows are 25 apart and go downward, so y shrinks: 236 for the first and 211 for the
            // second.
            const int rowY = kMondayY - int(row) * 25;
            EXPECT_FALSE(panel->weekdayLabel(day)->isHidden());
            EXPECT_EQ(panel->weekdayTime(day)->text(), text);
            EXPECT_EQ(y(panel->weekdayTime(day)), rowY);
            EXPECT_EQ(y(panel->weekdayLabel(day)), rowY);
        }
        TWClickableTextField *link = panel->editMeetingTimesField();
        // The link stands in for the rows and takes Monday's slot, so the two must never be
        // visible together.
        EXPECT_EQ(link->isHidden(), !c.rows.empty());
        if (c.rows.empty()) {
            EXPECT_EQ(y(link), kMondayY);
            EXPECT_EQ(link->textColor(), TWColor::hyperlinkTextColor());
        }
    }
    EXPECT_EQ(panel->weekdayLabel(6)->text(), QStringLiteral("Su"));

    // The same moment falls on another weekday in another zone: 23:30 on a Monday in New York is Tuesday in
    // Berlin.
    const qint64 lateMonday = local(2024, 1, 15, 23, 30);
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // The weekday is worked out when the course is set, so the new zone takes effect with this
    // call. As the only row, Tuesday moves up into the first slot.
    panel->setCourseInfoForIndex(course(JsonList::create({ lateMonday })));
    EXPECT_TRUE(panel->weekdayTime(0)->isHidden());
    EXPECT_EQ(panel->weekdayTime(1)->text(), QStringLiteral("05:30 AM"));
    EXPECT_EQ(y(panel->weekdayTime(1)), kMondayY);
}

// Setting the flag on the fake gateway must reach the panel by itself; nothing in the test asks
// the panel to refresh.
TEST_F(CoursePanel, TheBaseStationIndicatorFollowsTheGatewayFlag)
{
    EXPECT_TRUE(panel->moviraImage()->isHidden());
    EXPECT_TRUE(panel->moviraLabel()->isHidden());
    m_gateway.setIsMoviraGatewayConnected(true);
    EXPECT_FALSE(panel->moviraImage()->isHidden());
    EXPECT_EQ(panel->moviraLabel()->text(), QString::fromUtf8(kMoviraEnabled));
    // The icon ends at 245 + 21 = 266, and the label begins 6 pixels after that.
    EXPECT_EQ(FlippedGeometry::frame(panel->moviraImage()), QRect(245, 8, 21, 21));
    // The text keeps room from the icon rather than touching it.
    EXPECT_EQ(FlippedGeometry::frame(panel->moviraLabel()), QRect(266 + 6, -3, 100, 30));
    m_gateway.setIsMoviraGatewayConnected(false);
    EXPECT_TRUE(panel->moviraImage()->isHidden());

    // A panel made while a station is attached shows it from the start; the session controls work alike.
    m_gateway.setIsMoviraGatewayConnected(true);
    // This panel has no parent and is never shown. isHidden still works because it reports the
    // widget's own flag, not whether it is on screen.
    TWCourseView connected(QRect(0, 0, 0, kHeight));
    EXPECT_FALSE(connected.moviraImage()->isHidden());
    EXPECT_FALSE(connected.moviraLabel()->isHidden());
    // Must come before the flag drops: the indicator staying visible afterwards is the proof that
    // the panel stopped listening.
    connected.cleanup();
    m_gateway.setIsMoviraGatewayConnected(false);
    EXPECT_FALSE(connected.moviraImage()->isHidden()) << "a cleaned-up panel follows nothing";
}

TEST(DashboardBanner, AnUnfilledBannerShowsNothingAndItsButtonDoesNothing)
{
    TWDashboardBannerViewController banner;
    EXPECT_TRUE(banner.isHidden());
    EXPECT_TRUE(banner.model()->labelText().isEmpty());
    EXPECT_EQ(banner.model()->backgroundColor(), QColor(Qt::white));
    // Pressing must be harmless in both empty states: before an action was ever given, and after
    // an empty one was set.
    banner.buttonAction();
    banner.updateButtonActionBlock({});
    banner.buttonAction();

    int runs = 0;
    // From here each update goes through the banner's own setters, and the checks below read the
    // widgets, so they prove that the values get from the model to the screen.
    banner.updateButtonActionBlock([&runs] { ++runs; });
    banner.updateLabelText(QStringLiteral("Message"));
    banner.updateButtonText(QStringLiteral("Act"));
    banner.updateBackgroundColor(TWColor::attendanceBannerBackgroundColor());
    // Filling in the text and colour does not reveal the banner; showing it is a separate step,
    // and it has to precede the click.
    banner.updateIsViewHiddenState(false);
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.label()->text(), QStringLiteral("Message"));
    EXPECT_EQ(banner.button()->text(), QStringLiteral("Act"));
    EXPECT_EQ(banner.palette().color(QPalette::Window), TWColor::attendanceBannerBackgroundColor());
    EXPECT_EQ(banner.button()->textColor(), TWColor::colorwithHexString(QStringLiteral("0678b6"), 1.0));
    QTest::mouseClick(banner.button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST(AddCourseView, StartsHiddenAndItsButtonAsksForANewCourse)
{
    QWidget host;
    TWAddCourseView view(QRect(0, 0, 0, 600), &host);
    EXPECT_TRUE(view.isHidden());
    QPushButton *button = view.addNewCourseButton();
    EXPECT_EQ(button->text(), QString::fromUtf8(kCreateACourse));
    // The button is placed from the view's height alone, 600 / 2 - 17 = 283 from the bottom, and
    // at a fixed x, so the zero width passed to the view does not matter.
    EXPECT_EQ(FlippedGeometry::frame(button), QRect(305, 600 / 2 - 17, 200, 40));
    int asked = 0;
    QObject::connect(&view, &TWAddCourseView::createCourse, [&asked] { ++asked; });
    // The view starts hidden, so both it and its host are shown before a click is sent.
    view.setHidden(false);
    host.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // Qt drops clicks on a disabled button, so the count must stay at 1.
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
}

} // namespace
