// Starting sessions from the dashboard, with doubles for the session windows and the fake service for the
// quiz count and creation: the dashboard stays until the session runs and comes back when it ends or
// fails, whatever the way it ends.
#include "SignedInResolver.h"

#include "courses/TWCourseView.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardSessions.h"
#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWFocusRing.h"
#include "widgets/TWProgressIndicatorView.h"

#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kKey = u"7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"_s;
// Written in lower case, unlike the other ids. The quiz count path below takes its upper-case
// form, so the tests cover requests that use a different letter case from the course list.
const QString kCourseId = u"6b1f0c1e-3a52-4c8b-9e57-0d5a4f1b2c3d"_s;
const QString kSessionId = u"9C0D1E2F-3A4B-4C5D-8E6F-7A8B9C0D1E2F"_s;
const QString kRemote = u"1A2B3C4D"_s;
const QString kQuizCountPath = u"/vantry/v1/course/quiz/count/"_s + kCourseId.toUpper();
const QString kQuizCreatePath = u"/vantry/v1/session/quiz/create"_s;

// What the doubles were told, in order, across all of them.
using Journal = QStringList;

// Stands in for the polling toolbar. It keeps the course and remote it was created with and notes
// its calls in the fixture's journal, which it holds by reference, so the journal must outlive it.
// A test plays the session socket by calling open().
class ToolbarDouble : public QObject, public MasterToolbarWindow {
public:
    ToolbarDouble(const JsonDictPtr &course, const QString &remote, Journal &journal)
        : m_course(course)
        , m_remote(remote)
        , m_journal(journal)
    {
    }
    QObject *object() override { return this; }
    QWidget *window() const override { return m_window.get(); }
    TWPollingSessionModel *pollingSessionModel() const override { return nullptr; }
    void updateAttendeesWindowController(AttendeesWindow *) override { m_journal << u"toolbar.attendees"_s; }
    void initialize() override { m_journal << u"toolbar.initialize"_s; }
    // The session socket's first Open.
    void open()
    {
        // Posted with the double itself as the sender, the same object that object() returns, so a
        // receiver can tell which toolbar has started.
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kMasterToolbarSessionStartedNotification), this);
    }

    JsonDictPtr m_course;
    QString m_remote;
    Journal &m_journal;
    // A real widget, so closing and showing it go through Qt's own events, just as with a live
    // window.
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
};

// Stands in for the attendees window and mostly just notes what it was told. It is no QObject, so
// the fixture has to hold it by a plain pointer that does not clear itself.
class AttendeesDouble : public AttendeesWindow {
public:
    explicit AttendeesDouble(Journal &journal)
        : m_journal(journal)
    {
    }
    QWidget *window() const override { return nullptr; }
    void setupUIState() override { m_journal << u"attendees.setupUIState"_s; }
    void updateIsWindowVisible(bool visible) override
    {
        m_visible = visible;
        // The flag is written as a number, so hiding the window reads "attendees.visible 0" in the
        // journal.
        m_journal << u"attendees.visible %1"_s.arg(visible);
    }
    bool getIsWindowVisible() const override { return m_visible; }
    void updateCourseId(const QString &) override { }
    void updateIsAttendanceSessionActiveState(bool active, const QString &) override
    {
        // Noted but not stored: getIsAttendanceSessionActive() answers from m_attendanceActive,
        // which a test sets itself. This lets a test make the window and the course disagree.
        m_journal << u"attendees.attendanceState %1"_s.arg(active);
    }
    bool getIsAttendanceSessionActive() const override { return m_attendanceActive; }
    void updatePollingSessionModel(TWPollingSessionModel *) override
    {
        m_journal << u"attendees.pollingModel"_s;
    }
    void checkAttendanceStatus() override { m_journal << u"attendees.check"_s; }
    void cleanupAttendanceSessionAttendees() override { m_journal << u"attendees.dropAttendanceRows"_s; }
    void cleanup() override { }

    Journal &m_journal;
    bool m_visible = true;
    bool m_attendanceActive = false;
};

// Stands in for the form that creates a quiz. It records the count and points it is given and
// hands out a fixed quiz with five questions, so a test can follow that quiz to the session
// window.
class CreateWindowDouble : public QObject, public CreateQuizzingSessionWindow {
public:
    QObject *object() override { return this; }
    QWidget *window() const override { return m_window.get(); }
    void updateQuizCount(int64_t count) override { m_count = count; }
    void updatePointsPerQuestion(double points) override { m_points = points; }
    KeloQuizV1Ptr getQuizFromModel() const override
    {
        KeloQuizV1Ptr quiz = KeloQuizV1::quiz();
        quiz->setName(u"Quiz 4"_s);
        quiz->setNumberOfQuestions(5);
        return quiz;
    }
    void blockUI(bool blocked) override { m_blocked = blocked; }
    bool isUIBlocked() const override { return m_blocked; }
    void cleanup() override { }
    // The form's Create: blocked first, then the dashboard is told.
    void submit()
    {
        blockUI(true);
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kCreateQuizzingSessionNotification), this);
    }

    // Starts at -1, as the points do, so a value that was not passed on cannot be mistaken for the
    // expected 3 or 2.5.
    int64_t m_count = -1;
    double m_points = -1;
    bool m_blocked = false;
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
};

// Stands in for the window of a running quiz. Its reconnect flags are set by the tests and read
// through the interface, and post() sends a notification as if the window itself had sent it.
class QuizzingWindowDouble : public QObject, public QuizzingSessionWindow {
public:
    explicit QuizzingWindowDouble(const QuizzingSessionWindowArguments &arguments)
        : m_arguments(arguments)
    {
    }
    QObject *object() override { return this; }
    QWidget *window() const override { return m_window.get(); }
    void initialize() override { m_initialized = true; }
    void updateAttendeesWindowController(LiveAttendeesWindow *) override { }
    void updateIsQuizzingSessionWindowVisible(bool visible) override { m_window->setVisible(visible); }
    void updateWindowFrameOrigins() override { }
    bool getIsReconnecting() const override { return m_reconnecting; }
    bool getReconnectFailed() const override { return m_reconnectFailed; }
    void endSessionForTermination(const std::function<void()> &done) override
    {
        // The callback is kept and not run, so the test decides when the session's end is
        // confirmed and can check that nothing goes on before that.
        m_endedForTermination = done;
    }
    void cleanup() override
    {
        // Counted even without a journal, because a double built directly by a test, such as the
        // stranger in the error test, has none.
        ++m_cleanups;
        if (m_journal != nullptr)
            *m_journal << u"quizzing.cleanup"_s;
    }
    void post(const char *name, const QVariantMap &userInfo = {})
    {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this, userInfo);
    }

    QuizzingSessionWindowArguments m_arguments;
    bool m_initialized = false;
    bool m_reconnecting = false;
    bool m_reconnectFailed = false;
    int m_cleanups = 0;
    std::function<void()> m_endedForTermination;
    Journal *m_journal = nullptr;
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
};

// Builds a signed-in dashboard with one Physics course, whose session windows come from the
// doubles. The factories hand each double over to the dashboard and leave the fixture a pointer to
// look at it. Helpers such as pressStart() and runQuiz() bring the dashboard to the state a test
// begins from.
class DashboardSessionsTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_signedIn.signIn(service(), kUser, kKey));

        // Installed before the controller is built, so no session window can be made by the
        // standard factories first; TearDown() takes them away in the opposite order.
        m_factories = std::make_unique<ScopedSessionWindowFactories>(doubles());
        m_controller = std::make_unique<TWDashboardWindowController>(nullptr, m_resolver);
        // The 2.5 points per question have to travel from this reply through the selected course
        // to the create window, where a test reads them back.
        service().script(u"GET"_s, u"/vantry/v7/account/course/"_s,
            FakeReply::json(200,
                u"{\"courses\":[{\"id\":\"%1\",\"name\":\"Physics\",\"quizSettings\":"
                "{\"defaultPointsPerQuestion\":2.5}}]}"_s.arg(kCourseId)
                    .toUtf8()));
        auto profile = KeloProfileV2::profile();
        profile->setInstructorRemote(kRemote);
        m_controller->initializeWithProfile(profile);
        ASSERT_TRUE(waitUntil([this] { return m_controller->isInitialized(); }));
        m_controller->window()->show();
        // Set by hand next to show(), because dashboardShown() requires both the widget to be
        // showing and the model to say so.
        model()->setIsWindowVisible(true);
        // Building the dashboard may already have told the doubles something. Emptying the journal
        // lets a test compare the whole list with what its own steps caused.
        m_journal.clear();
    }
    void TearDown() override
    {
        // The controller goes while its factories are still installed and the fake service is
        // still up, since it was built on both.
        m_controller.reset();
        m_factories.reset();
        FakeServiceTest::TearDown();
    }

    // Each factory stores a plain pointer to its double before giving the ownership away. A later
    // call overwrites the stored pointer, so m_toolbar or m_quizzingWindow stands for the newest
    // window.
    SessionWindowFactories doubles()
    {
        SessionWindowFactories factories;
        factories.masterToolbarWindow = [this](const JsonDictPtr &course, const QString &remote,
                                            TWDependencyResolver &) -> std::unique_ptr<MasterToolbarWindow> {
            auto toolbar = std::make_unique<ToolbarDouble>(course, remote, m_journal);
            m_toolbar = toolbar.get();
            return toolbar;
        };
        factories.attendeesWindow = [this](TWDependencyResolver &) -> std::unique_ptr<AttendeesWindow> {
            auto attendees = std::make_unique<AttendeesDouble>(m_journal);
            m_attendees = attendees.get();
            return attendees;
        };
        factories.createQuizzingSessionWindow = [this]() -> std::unique_ptr<CreateQuizzingSessionWindow> {
            auto window = std::make_unique<CreateWindowDouble>();
            m_createWindow = window.get();
            return window;
        };
        factories.quizzingSessionWindow
            = [this](const QuizzingSessionWindowArguments &arguments,
                  TWDependencyResolver &) -> std::unique_ptr<QuizzingSessionWindow> {
            auto window = std::make_unique<QuizzingWindowDouble>(arguments);
            window->m_journal = &m_journal;
            m_quizzingWindow = window.get();
            return window;
        };
        // Reads m_reachable at the moment of the call, so a test can go offline after the
        // dashboard was built.
        factories.isNetworkReachable = [this] { return m_reachable; };
        return factories;
    }

    TWDashboardModel *model() const { return m_controller->model(); }
    TWDashboardSessions *sessions() const { return m_controller->sessions(); }
    // Both the widget and the model must agree. A dashboard that is hidden while the model still
    // calls it visible, or the reverse, does not count as shown.
    bool dashboardShown() const { return !m_controller->window()->isHidden() && model()->isWindowVisible(); }
    bool overlayUp() const { return !m_controller->overlayView()->isHidden(); }

    void pressStart()
    {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kStartCourseSessionNotification), m_controller->courseView());
    }
    // The quiz count answered, the create window open.
    void openCreateWindow()
    {
        service().script(u"GET"_s, kQuizCountPath, FakeReply::json(200, R"({"count":3})"));
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kDisplayCreateQuizzingSessionWindowNotification), m_controller->courseView());
        ASSERT_TRUE(waitUntil([this] { return m_createWindow != nullptr; }));
    }
    // Up to a running quizzing session with the dashboard closed.
    void runQuiz()
    {
        openCreateWindow();
        service().script(
            u"PUT"_s, kQuizCreatePath, FakeReply::json(200, u"{\"id\":\"%1\"}"_s.arg(kSessionId).toUtf8()));
        m_createWindow->submit();
        ASSERT_TRUE(waitUntil([this] { return m_quizzingWindow != nullptr; }));
        // Creating the session is not enough to close the dashboard; this notification, which a
        // live window sends once its session runs, is what does it.
        m_quizzingWindow->post(kQuizzingSessionStartedNotification);
        ASSERT_FALSE(dashboardShown());
    }
    QStringList alertTexts() const
    {
        QStringList texts;
        for (const Alert &alert : m_alerts.alerts())
            texts << alert.messageText;
        return texts;
    }

    SignedInResolver m_signedIn;
    TWDependencyResolver &m_resolver = m_signedIn.resolver();
    Journal m_journal;
    bool m_reachable = true;
    // A QPointer turns null when its object is deleted, which is how the tests see that the
    // dashboard has really let a window go.
    QPointer<ToolbarDouble> m_toolbar;
    AttendeesDouble *m_attendees = nullptr;
    QPointer<CreateWindowDouble> m_createWindow;
    QPointer<QuizzingWindowDouble> m_quizzingWindow;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
    std::unique_ptr<ScopedSessionWindowFactories> m_factories;
    // The last member, so it would be destroyed first even if TearDown() had not already reset it:
    // the doubles write to the journal declared above.
    std::unique_ptr<TWDashboardWindowController> m_controller;
};

} // namespace

TEST_F(DashboardSessionsTest, PollingStartKeepsTheDashboardUntilTheSocketOpensAndTheToolbarsCloseBringsItBack)
{
    const JsonDictPtr course = model()->selectedCourse();
    pressStart();
    ASSERT_TRUE(m_toolbar);
    // Its own dictionary, holding the very same entries.
    EXPECT_NE(m_toolbar->m_course, course);
    EXPECT_EQ(JsonValue(m_toolbar->m_course), JsonValue(course));
    EXPECT_EQ(m_toolbar->m_course->value(u"quizSettings"_s).toDictionary(),
        course->value(u"quizSettings"_s).toDictionary());
    EXPECT_EQ(m_toolbar->m_remote, kRemote);
    EXPECT_EQ(sessions()->courseID(), kCourseId);
    EXPECT_EQ(m_controller->courseSessionToolbar(), m_toolbar.data());
    // The order matters: leftover attendance rows are dropped and the new state is set before the
    // window sets up its interface, and the toolbar gets the attendees window before it is
    // initialized.
    EXPECT_EQ(m_journal,
        QStringList({ u"attendees.dropAttendanceRows"_s, u"attendees.attendanceState 0"_s,
            u"attendees.pollingModel"_s, u"attendees.setupUIState"_s, u"toolbar.attendees"_s,
            u"toolbar.initialize"_s }));
    // Between the press and the socket opening, the dashboard is still visible but covered and
    // disabled, so a second start cannot be clicked.
    EXPECT_TRUE(overlayUp());
    EXPECT_FALSE(model()->controlsShouldBeEnabled());
    EXPECT_TRUE(dashboardShown());
    EXPECT_FALSE(m_controller->courseView()->quizzingStartSessionButton()->isEnabled());

    m_journal.clear();
    // From here on the checks follow without a wait, because the notification is handled before
    // open() returns.
    m_toolbar->open();
    EXPECT_FALSE(overlayUp());
    EXPECT_TRUE(model()->controlsShouldBeEnabled());
    EXPECT_TRUE(m_controller->courseView()->quizzingStartSessionButton()->isEnabled());
    EXPECT_FALSE(dashboardShown());
    EXPECT_TRUE(m_controller->window()->isHidden());
    EXPECT_TRUE(m_toolbar->window()->isVisible());
    EXPECT_EQ(m_journal, QStringList({ u"attendees.check"_s }));
    // The session keeps the dashboard's close question away.
    EXPECT_FALSE(m_controller->windowShouldClose());

    m_journal.clear();
    // Closing the widget stands for the user closing the toolbar. The dashboard must be back by
    // the time close() returns, while the toolbar object itself is deleted later.
    m_toolbar->window()->close();
    EXPECT_TRUE(dashboardShown());
    EXPECT_EQ(m_controller->courseSessionToolbar(), nullptr);
    EXPECT_EQ(sessions()->courseSessionToolbar(), nullptr);
    EXPECT_TRUE(m_journal.contains(u"attendees.visible 0"_s));
    EXPECT_TRUE(m_controller->windowShouldClose());
    // The controller goes once its close has been handled.
    EXPECT_TRUE(waitUntil([this] { return m_toolbar.isNull(); }));
}

// The keyboard's road: the session buttons are reached by Tab and pressed by Return, the Session menu's key
// starts a polling session for the chosen course, and the toolbar of a session started from the dashboard in
// front takes the focus as the dashboard goes.
TEST_F(DashboardSessionsTest, KeysStartAPollingSessionAndTheToolbarTakesTheFocus)
{
    QWidget *dashboard = m_controller->window();
    dashboard->activateWindow();
    // Keyboard focus goes to the active window, so the key presses below would prove nothing
    // before the dashboard is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dashboard));
    QPushButton *start = m_controller->courseView()->quizzingStartSessionButton();
    EXPECT_EQ(start->focusPolicy(), Qt::StrongFocus);
    auto *choose = dashboard->findChild<QPushButton *>(u"chooseSessionButton"_s);
    ASSERT_NE(choose, nullptr);
    // A click gives the focus without the ring, the keys with it.
    QTest::mouseClick(choose, Qt::RightButton);
    // A push button reacts to the left mouse button, so the right click used here moves the focus
    // without opening the menu.
    ASSERT_EQ(QApplication::focusWidget(), choose);
    EXPECT_FALSE(TWFocusRing::isShown(choose));
    // The reason given matters: the ring is shown for focus that came by keyboard, and a Tab
    // reason stands for that.
    start->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(TWFocusRing::isShown(start));
    // Tab goes from the start button to the button beside it that opens the session menu; the unseen
    // pop-up under them is no stop (an arrow key there would start a session).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), choose)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_TRUE(TWFocusRing::isShown(choose));
    EXPECT_FALSE(TWFocusRing::isShown(start));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Return);
    ASSERT_TRUE(m_toolbar) << "Return presses the focused session button";
    // The first session is run to its end and its toolbar deleted, so the start by shortcut below
    // begins with no session left over.
    m_toolbar->open();
    m_toolbar->window()->close();
    ASSERT_TRUE(waitUntil([this] { return m_toolbar.isNull(); }));
    ASSERT_TRUE(dashboardShown());

    dashboard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dashboard));
    // Looked up by object name, as are the other widgets here, so renaming them in the dashboard
    // breaks this test.
    auto *item = dashboard->findChild<QAction *>(u"startPollingSessionMenuItem"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(u"Ctrl+Shift+S"_s));
    QTest::keyClick(dashboard, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(m_toolbar) << "the menu's key starts a polling session";
    EXPECT_EQ(sessions()->courseID(), kCourseId);
    // Pressed again while the first session is still starting, before open().
    QTest::keyClick(dashboard, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_controller->courseSessionToolbar(), m_toolbar.data()) << "one start at a time";
    // Opened meanwhile, the menu shows the item that cannot act as disabled; closed, it has its key again.
    auto *menu = dashboard->findChild<QMenu *>(u"dashboardSessionMenu"_s);
    ASSERT_NE(menu, nullptr);
    menu->popup(dashboard->mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(item->isEnabled());
    menu->hide();
    EXPECT_TRUE(item->isEnabled());

    m_toolbar->open();
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_toolbar->window())) << "the keys go on on the toolbar";
}

// The Session menu's key acts from every tab of the dashboard, not only where the session buttons show; when
// it cannot start a session the window says why, and the reason is true.
TEST_F(DashboardSessionsTest, TheSessionMenusKeyStartsFromTheHistoryTabOrSaysWhyNot)
{
    QWidget *dashboard = m_controller->window();
    dashboard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dashboard));
    model()->setSelectedViewMode(HISTORY_VIEW_MODE);
    ASSERT_FALSE(m_controller->courseView()->isVisible()) << "the history hides the course view";
    const auto pressKey
        = [&] { QTest::keyClick(dashboard, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); };

    pressKey();
    ASSERT_TRUE(m_toolbar) << "the key starts the chosen course's polling session from the history";
    EXPECT_EQ(sessions()->courseID(), kCourseId);
    // A successful start must not show the explanation that belongs to a start that was refused.
    EXPECT_TRUE(alertTexts().isEmpty());
    pressKey();
    EXPECT_EQ(m_controller->courseSessionToolbar(), m_toolbar.data()) << "one start at a time";
    m_toolbar->open();
    m_toolbar->window()->close();
    ASSERT_TRUE(waitUntil([this] { return m_toolbar.isNull(); }));

    // An archived course has no session buttons: the menu's item says so and starts nothing.
    model()->setSelectedViewMode(HISTORY_VIEW_MODE);
    // The archived state is put together by hand: both selection flags are switched and the
    // session buttons hidden, without loading an archived course from the service.
    model()->setIsArchivedCourseSelected(true);
    model()->setIsActiveCourseSelected(false);
    m_controller->courseView()->hideSessionButtons();
    auto *item = dashboard->findChild<QAction *>(u"startPollingSessionMenuItem"_s);
    ASSERT_NE(item, nullptr);
    // Triggered directly and not by key, so the check is about what the item does and not about
    // where the focus is.
    item->trigger();
    EXPECT_TRUE(m_toolbar.isNull());
    ASSERT_FALSE(alertTexts().isEmpty());
    EXPECT_EQ(alertTexts().last(), QString::fromLatin1(kNoSessionArchivedMessage));
}

TEST_F(DashboardSessionsTest, AttendanceRowsStayOnlyWhenBothSayAnAttendanceSessionRuns)
{
    struct Case {
        bool courseAttendance;
        bool windowAttendance;
    };
    // All four combinations are tried. With the course saying yes and the window no, for example,
    // the rows are dropped, the state passed on is 1, and the attendees window is not hidden at
    // the end.
    for (const Case c :
        { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } }) {
        SCOPED_TRACE(u"course %1 window %2"_s.arg(c.courseAttendance).arg(c.windowAttendance).toStdString());
        // The id is passed in upper case although the course list has it in lower case, so the
        // status has to be found regardless of letter case.
        model()->setCourseAttendanceStatusForCourseWithId(kCourseId.toUpper(), c.courseAttendance);
        m_attendees->m_attendanceActive = c.windowAttendance;
        m_journal.clear();
        pressStart();
        // Both sides must agree before old rows are kept; one side alone could leave rows of an
        // attendance session that is no longer running.
        const bool kept = c.courseAttendance && c.windowAttendance;
        EXPECT_EQ(m_journal.contains(u"attendees.dropAttendanceRows"_s), !kept);
        // The state passed on follows the course's flag alone, whatever the window says, unlike
        // the decision about the rows.
        EXPECT_TRUE(m_journal.contains(u"attendees.attendanceState %1"_s.arg(c.courseAttendance)));
        // The session is opened and closed in each round, so the next round can start a new one.
        m_toolbar->open();
        m_journal.clear();
        m_toolbar->window()->close();
        // The attendees window stays while either side knows of an attendance session.
        EXPECT_EQ(m_journal.contains(u"attendees.visible 0"_s), !c.courseAttendance && !c.windowAttendance);
    }
}

TEST_F(DashboardSessionsTest, AToolbarClosingBeforeItsSessionStartedLowersTheOverlay)
{
    pressStart();
    ASSERT_TRUE(overlayUp());
    // Closed without open(), so the started notification that would normally lift the overlay
    // never comes. The close has to do that work itself.
    m_toolbar->window()->close();
    EXPECT_FALSE(overlayUp());
    EXPECT_TRUE(model()->controlsShouldBeEnabled());
    EXPECT_TRUE(m_controller->blockingOverlay()->isHidden());
    EXPECT_TRUE(dashboardShown());
    EXPECT_EQ(m_controller->courseSessionToolbar(), nullptr);
}

TEST_F(DashboardSessionsTest, AFailedQuizCountShowsItsAlertEnablesTheControlsAndOpensNothing)
{
    service().script(u"GET"_s, kQuizCountPath, FakeReply::json(500, R"({"error":"down"})"));
    m_reachable = false; // the count's message stays the same offline
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDisplayCreateQuizzingSessionWindowNotification), m_controller->courseView());
    // Looked at before a reply can have been handled: the controls go off as soon as the count is
    // asked for.
    EXPECT_FALSE(model()->controlsShouldBeEnabled());
    ASSERT_TRUE(waitUntil([this] { return !m_alerts.alerts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList { QString::fromLatin1(kQuizCountFailedMessage) });
    EXPECT_TRUE(model()->controlsShouldBeEnabled());
    EXPECT_FALSE(overlayUp());
    EXPECT_EQ(m_createWindow, nullptr);
    EXPECT_FALSE(model()->isCreateQuizWindowVisible());
    // One request in total: a 500 on the count is not tried again behind the user's back.
    EXPECT_EQ(service().requests(u"GET"_s, kQuizCountPath).size(), 1);
}

TEST_F(DashboardSessionsTest, TheCreateWindowOpensModalWithTheCountAndTheCoursesPoints)
{
    openCreateWindow();
    EXPECT_EQ(m_createWindow->m_count, 3);
    EXPECT_EQ(m_createWindow->m_points, 2.5);
    EXPECT_TRUE(model()->isCreateQuizWindowVisible());
    // Application modal, so while the form is open neither the dashboard nor another window of the
    // program takes input.
    EXPECT_EQ(m_createWindow->window()->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(m_createWindow->window()->isVisible());
    EXPECT_EQ(sessions()->createQuizzingSessionModalSession(), m_createWindow->window());
    // The controls stay off while the window is open; its Cancel brings them back.
    EXPECT_FALSE(model()->controlsShouldBeEnabled());
    // Cancel happens in two steps. This notification ends the modal session, and closing the
    // window afterwards drops its controller and turns the controls back on.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kEndCreateQuizzingSessionModalSessionNotification), m_createWindow);
    EXPECT_EQ(sessions()->createQuizzingSessionModalSession(), nullptr);
    m_createWindow->window()->close();
    EXPECT_EQ(sessions()->createQuizzingSessionController(), nullptr);
    EXPECT_FALSE(model()->isCreateQuizWindowVisible());
    EXPECT_TRUE(model()->controlsShouldBeEnabled());
    EXPECT_TRUE(m_controller->blockingOverlay()->isHidden());
}

TEST_F(DashboardSessionsTest, AFailedCreateLeavesTheCreateWindowOpenAndUnblocked)
{
    openCreateWindow();
    // The first two cases get the same 500 and differ just in whether the network is reachable, so
    // the offline message must come from that check and not from the reply. The last two get the
    // "unknown" message, because a session may exist although its id was not learned.
    const struct {
        const char *name;
        bool reachable;
        FakeReply reply;
        const char *message;
    } cases[] = {
        { "refused", true, FakeReply::json(500, R"({"error":"down"})"), kCreateQuizzingSessionFailedMessage },
        { "offline", false, FakeReply::json(500, R"({"error":"down"})"), kInternetOfflineMessage },
        // Unanswered, and the course's sessions could not be read to learn whether it was made: it may be
        // there.
        { "outcome unknown", true, FakeReply::dropped(), kCreateQuizzingSessionUnknownMessage },
        // Made, by the service's word, without saying which session it is: nothing to open.
        { "done without an identifier", true, FakeReply::json(200, "{}"),
            kCreateQuizzingSessionUnknownMessage },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_reachable = c.reachable;
        // The presenter keeps its alerts from case to case, so the wait compares with the number
        // before this submit.
        const qsizetype alerts = m_alerts.alerts().size();
        // Cleared so that the request count below belongs to this case alone.
        service().clearRequests();
        service().script(u"PUT"_s, kQuizCreatePath, c.reply);
        m_createWindow->submit();
        ASSERT_TRUE(waitUntil([&] { return m_alerts.alerts().size() > alerts; }));
        EXPECT_EQ(m_alerts.alerts().last().messageText, QString::fromLatin1(c.message));
        // Even the dropped create is sent just once. Sending it again could make a second quiz if
        // the first had reached the service. This differs from unarchiving, where a dropped PUT is
        // repeated.
        EXPECT_EQ(service().requests(u"PUT"_s, kQuizCreatePath).size(), 1);
        ASSERT_TRUE(m_createWindow);
        // submit() blocked the form, so it has to be unblocked for another attempt; the next round
        // of the loop uses the same window again.
        EXPECT_FALSE(m_createWindow->isUIBlocked());
        EXPECT_TRUE(m_createWindow->window()->isVisible());
        EXPECT_EQ(m_quizzingWindow, nullptr);
        EXPECT_TRUE(dashboardShown());
    }
}

TEST_F(DashboardSessionsTest, ACreatedQuizStartsItsWindowAndTheDashboardClosesOnceItRuns)
{
    runQuiz();
    const RecordedRequest create = service().lastRequest(u"PUT"_s, kQuizCreatePath);
    // Compared without regard to letter case, since the id may be sent in upper case as it is in
    // the quiz count path.
    EXPECT_TRUE(QString::fromUtf8(create.body).contains(kCourseId, Qt::CaseInsensitive))
        << create.body.toStdString();
    ASSERT_TRUE(m_quizzingWindow);
    EXPECT_TRUE(m_quizzingWindow->m_initialized);
    EXPECT_EQ(m_quizzingWindow->m_arguments.sessionId, VantryID::identifierFromString(kSessionId));
    EXPECT_EQ(m_quizzingWindow->m_arguments.quiz->name(), u"Quiz 4"_s);
    // The quiz window gets the course that is selected in the model, with its quiz settings.
    EXPECT_EQ(m_quizzingWindow->m_arguments.courseDictionary, model()->selectedCourse());
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), m_quizzingWindow.data());
    // The create window went with its modal session, and the controls came back for later.
    EXPECT_EQ(sessions()->createQuizzingSessionController(), nullptr);
    EXPECT_EQ(sessions()->createQuizzingSessionModalSession(), nullptr);
    EXPECT_TRUE(model()->controlsShouldBeEnabled());
    EXPECT_TRUE(m_quizzingWindow->window()->isVisible());
    // The level is read from the recording double in m_levels, not from the real window system.
    EXPECT_EQ(m_levels.windowLevel(m_quizzingWindow->window()), kStatusWindowLevel);
    EXPECT_TRUE(m_journal.contains(u"attendees.check"_s));

    // An ordinary close, with no reconnect under way and none failed: the dashboard returns and no
    // alert is shown.
    m_quizzingWindow->window()->close();
    EXPECT_TRUE(dashboardShown());
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), nullptr);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(DashboardSessionsTest, QuittingEndsARunningQuizBeforeTheProgramGoes)
{
    runQuiz();
    int done = 0;
    // The dashboard passes the callback to the quiz window and does not call it. Here done stays 0
    // until the double's stored callback is run, and then becomes 1.
    m_controller->endLiveSessionForTermination([&] { ++done; });
    ASSERT_TRUE(m_quizzingWindow);
    ASSERT_TRUE(m_quizzingWindow->m_endedForTermination) << "the quiz's session is ended on the service";
    EXPECT_EQ(done, 0) << "the program waits for the end";
    m_quizzingWindow->m_endedForTermination();
    EXPECT_EQ(done, 1);
}

TEST_F(DashboardSessionsTest, AnErrorInARunningQuizBringsTheDashboardBack)
{
    runQuiz();
    // A pointer of its own, because the double is still inspected after the controller has let go
    // of it. That works as long as its deletion waits for the event loop.
    QPointer<QuizzingWindowDouble> window = m_quizzingWindow;
    // The session ran: what went wrong is the connection, not the session's creation.
    window->post(kQuizzingSessionErrorNotification, { { u"error"_s, u"Lost socket connection"_s } });
    EXPECT_TRUE(dashboardShown());
    EXPECT_EQ(window->m_cleanups, 1);
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), nullptr);
    // The text in the notification, "Lost socket connection", is not shown; the alert has the
    // fixed message about the failed reconnect.
    EXPECT_EQ(alertTexts(), QStringList { QString::fromLatin1(kSessionReconnectFailedMessage) });
    EXPECT_TRUE(m_journal.contains(u"attendees.visible 0"_s));
    // Another session's error is none of this dashboard's business now.
    QuizzingWindowDouble stranger({});
    stranger.post(kQuizzingSessionErrorNotification);
    EXPECT_EQ(m_alerts.alerts().size(), 1);
}

TEST_F(DashboardSessionsTest, AQuizWindowClosingWhileReconnectingChangesNothing)
{
    runQuiz();
    // While this flag is set, a close is taken as part of reconnecting and not as the end of the
    // session, so the dashboard stays away and keeps the controller.
    m_quizzingWindow->m_reconnecting = true;
    m_quizzingWindow->window()->close();
    EXPECT_FALSE(dashboardShown());
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), m_quizzingWindow.data());
    EXPECT_EQ(m_quizzingWindow->m_cleanups, 0);

    // The reconnect gave up: the dashboard in front, then the alert.
    m_quizzingWindow->m_reconnecting = false;
    m_quizzingWindow->m_reconnectFailed = true;
    // Shown again so that the second close acts on a visible window.
    m_quizzingWindow->window()->show();
    m_quizzingWindow->window()->close();
    EXPECT_TRUE(dashboardShown());
    EXPECT_EQ(alertTexts(), QStringList { QString::fromLatin1(kSessionReconnectFailedMessage) });
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), nullptr);
}

TEST_F(DashboardSessionsTest, AFailedReconnectShowsTheLostConnectionAlertWithTheDashboardInFront)
{
    runQuiz();
    bool shownAtAlert = false;
    // Looks at the dashboard at the very moment the alert is run. Checking after the post could
    // not tell whether the dashboard came back before the alert or after it.
    struct FrontCheck : ScriptedAlertPresenter {
        std::function<void()> check;
        int runModal(const Alert &alert) override
        {
            check();
            return ScriptedAlertPresenter::runModal(alert);
        }
    } presenter;
    presenter.check = [&] { shownAtAlert = dashboardShown(); };
    // Takes the place of the fixture's presenter until the end of this test. It is declared after
    // presenter and so ends before it.
    ScopedCurrent<AlertPresenter> scoped(&presenter);
    m_quizzingWindow->post(kQuizzingSessionReconnectDidFailNotification);
    EXPECT_TRUE(shownAtAlert);
    ASSERT_EQ(presenter.alerts().size(), 1);
    EXPECT_EQ(
        presenter.alerts().first().informativeText, QString::fromLatin1(kSessionReconnectFailedInformative));
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), nullptr);
}

TEST_F(DashboardSessionsTest, TheStandardWindowsTakeBothSessionKindsThereAndBack)
{
    // Without the doubles, the controller built next opens the standard toolbar, form and quiz
    // window, so this test runs the whole way there and back with live windows.
    m_factories.reset();
    m_controller = std::make_unique<TWDashboardWindowController>(nullptr, m_resolver);
    // The course is set directly in the model and the list, without loading it through a profile.
    // The flags, view mode and index that follow are what a click on the course would otherwise
    // have to bring about.
    model()->setActiveCourses({ JsonDict::create({ { u"id"_s, kCourseId }, { u"name"_s, u"Physics"_s } }) });
    m_controller->dashboardLeftViewController()->setupCoursesTableAdapters(model()->activeCourses(), {});
    model()->setIsActiveCourseSelected(true);
    model()->setSelectedViewMode(COURSE_VIEW_MODE);
    model()->setSelectedCourseIndex(0);
    m_controller->window()->show();
    pressStart();
    ASSERT_TRUE(waitUntil([this] { return m_controller->window()->isHidden(); }));
    QWidget *toolbar = sessions()->courseSessionToolbar()->window();
    ASSERT_TRUE(toolbar->isVisible());
    // The live toolbar ends its session through its confirmation.
    auto *live = dynamic_cast<TWMasterToolbarWindowController *>(sessions()->courseSessionToolbar());
    ASSERT_NE(live, nullptr);
    // Its settings button opens the course window on the session's course; closing it lets it go.
    live->openSettingsWindow();
    // Searches the visible top-level widgets by object name. A closed course window no longer
    // counts even before it is deleted, so the waits below check the owner's pointer as well.
    const auto courseWindow = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"TWCreateCourseWindow"_s && widget->isVisible())
                return widget;
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type needs.
        return static_cast<QWidget *>(nullptr);
    };
    ASSERT_NE(courseWindow(), nullptr);
    courseWindow()->close();
    EXPECT_TRUE(
        waitUntil([&] { return live->createCourseController() == nullptr && courseWindow() == nullptr; }));
    // Scripted before the close, because ending the session is a request over the socket and the
    // dashboard returns after its answer. The second session needs its own script further down.
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    live->close();
    // The confirmation's alternate button is the one that ends the session; the close alone just
    // asks.
    live->alertWindowController()->alternateButton()->click();
    ASSERT_TRUE(waitUntil([this] { return dashboardShown(); }));
    EXPECT_EQ(sessions()->courseSessionToolbar(), nullptr);

    // A quiz: the form's Cancel first, then its Create.
    service().script(u"GET"_s, kQuizCountPath, FakeReply::json(200, R"({"count":3})"));
    const auto openForm = [this] {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kDisplayCreateQuizzingSessionWindowNotification), m_controller->courseView());
        // The form opens once the quiz count has been answered, so it is waited for here; both
        // rounds below use this helper.
        return waitUntil([this] { return sessions()->createQuizzingSessionController() != nullptr; });
    };
    ASSERT_TRUE(openForm());
    sessions()
        ->createQuizzingSessionController()
        ->window()
        ->findChild<QPushButton *>(u"cancelButton"_s)
        ->click();
    // Gone as soon as the click returns, with the controls back on, so the form can be opened a
    // second time.
    EXPECT_EQ(sessions()->createQuizzingSessionController(), nullptr);
    EXPECT_EQ(sessions()->createQuizzingSessionModalSession(), nullptr);
    EXPECT_TRUE(model()->controlsShouldBeEnabled());

    ASSERT_TRUE(openForm());
    CreateQuizzingSessionWindow *form = sessions()->createQuizzingSessionController();
    // The service counted 3 quizzes, so the suggested name has the next number, 3 + 1 = 4. The
    // rest of the name after the dash is left open.
    EXPECT_TRUE(form->getQuizFromModel()->name().startsWith(u"Quiz 4 - "_s))
        << form->getQuizFromModel()->name().toStdString();
    form->window()->findChild<QLineEdit *>(u"numberOfQuestionsField"_s)->setText(u"3"_s);
    // QLineEdit clears its modified flag in setText(), so it is set again to make the text look
    // typed by a user.
    form->window()->findChild<QLineEdit *>(u"numberOfQuestionsField"_s)->setModified(true);
    service().script(
        u"PUT"_s, kQuizCreatePath, FakeReply::json(200, u"{\"id\":\"%1\"}"_s.arg(kSessionId).toUtf8()));
    // The live quizzing toolbar loads its session's information once its socket is open.
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        FakeReply::json(200, R"({"session":{"sessionName":"Quiz 4","questionCount":3},"questions":[]})"));
    form->window()->findChild<QPushButton *>(u"startSessionButton"_s)->click();
    // The form is blocked as soon as it is clicked, before the create request is answered, so a
    // second click cannot send another one.
    EXPECT_TRUE(form->isUIBlocked());
    ASSERT_TRUE(waitUntil([this] { return m_controller->window()->isHidden(); }));
    EXPECT_EQ(sessions()->createQuizzingSessionController(), nullptr);
    QWidget *quiz = sessions()->quizzingSessionWindowController()->window();
    ASSERT_TRUE(quiz->isVisible());
    // The toolbar ends the session over its socket through its confirmation before the window goes.
    auto *quizToolbar
        = dynamic_cast<TWQuizzingSessionWindowController *>(sessions()->quizzingSessionWindowController());
    ASSERT_NE(quizToolbar, nullptr);
    // Its settings button opens the course window too.
    quizToolbar->settingsToggle();
    ASSERT_NE(courseWindow(), nullptr);
    courseWindow()->close();
    EXPECT_TRUE(waitUntil(
        [&] { return quizToolbar->courseSettingsWindow() == nullptr && courseWindow() == nullptr; }));
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    // As with the polling toolbar, this brings up a confirmation first; the session ends when its
    // alternate button is clicked.
    quizToolbar->closeButton();
    ASSERT_NE(quizToolbar->alertWindowController(), nullptr);
    quizToolbar->alertWindowController()->alternateButton()->click();
    EXPECT_TRUE(waitUntil([this] { return dashboardShown(); }));
    EXPECT_EQ(sessions()->quizzingSessionWindowController(), nullptr);
    // A quiz that was ended on purpose must not look like a lost connection, so no alert may have
    // appeared.
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(DashboardSessionsTest, ASecondCreatedSessionCleansUpTheWindowLeftOver)
{
    // The session is created but its started notification is not posted, so this quiz window is
    // still waiting when the second one is made.
    openCreateWindow();
    service().script(
        u"PUT"_s, kQuizCreatePath, FakeReply::json(200, u"{\"id\":\"%1\"}"_s.arg(kSessionId).toUtf8()));
    m_createWindow->submit();
    ASSERT_TRUE(waitUntil([this] { return m_quizzingWindow != nullptr; }));
    QPointer<QuizzingWindowDouble> first = m_quizzingWindow;
    m_journal.clear();
    // The double can be submitted again although the first create has succeeded, which gives the
    // dashboard a second session while it still holds a window.
    m_createWindow->submit();
    ASSERT_TRUE(waitUntil([&] { return m_quizzingWindow != first; }));
    // The journal was emptied after the first window came, so it shows that the leftover window
    // was cleaned up exactly once and the new one not at all.
    EXPECT_EQ(m_journal, QStringList { u"quizzing.cleanup"_s });
    EXPECT_EQ(m_controller->quizzingSessionWindowController(), m_quizzingWindow.data());
    // The replaced window is deleted through the event loop, not at the moment of the replacement,
    // so the pointer is waited for.
    EXPECT_TRUE(waitUntil([&] { return first.isNull(); }));
}
