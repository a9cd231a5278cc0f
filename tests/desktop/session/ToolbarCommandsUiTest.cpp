// A live session's toolbar commands, the instructor remote's keys and reconnecting, on the session's
// controller over the fake service: start and stop guarded by requests in flight and by the course settings
// window, collapsing, the answer highlight or the slides, the remote's key table and its question-type index,
// the windows hidden behind the reconnect panel and brought back, and the ways a reconnect ends.
#include "CloseBox.h"
#include "FloatingWindowFocus.h"
#include "LiveSessionFixture.h"

#include "live/reconnect/TWReconnectSessionWindowController.h"
#include "live/station/StationVotes.h"
#include "live/station/StationVotesWatch.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "session/TWDraggableWindow.h"
#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollViewModel.h"
#include "session/poll/TWPollWindowController.h"
#include "session/toolbar/TWInstructorRemote.h"
#include "session/toolbar/TWMasterToolbarView.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWFocusOnClick.h"
#include "widgets/TWToolbarButtons.h"

#include "doubles/RecordingSyntheticKeys.h"

#include "QuitRun.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Every name the remote and the toolbar's commands may post, recorded in order with their question type.
class PostedNames {
public:
    PostedNames()
    {
        for (const char *name : { kDismissQuestionTypePopUpMenuNotification, kOpenPollingWindowNotification,
                 kOnPollingToggleNotification, kHighLightLeftNotification, kHighLightRightNotification,
                 kToggleResultsWindowWasPressedNotification, kSelectAnswerNotification,
                 kOnPollQuestionTypeButtonNotification, kOnPollingStartButtonNotification,
                 kOnPollingStopButtonNotification, kNextSlideNotification, kPrevSlideNotification }) {
            NotificationCenter::defaultCenter().addObserver(
                &m_context, QString::fromLatin1(name), nullptr, [this](const Notification &notification) {
                    const QString type
                        = notification.userInfo.value(QString::fromLatin1(kQuestionTypeKey)).toString();
                    names.append(type.isEmpty() ? notification.name : notification.name + u':' + type);
                });
        }
    }
    ~PostedNames() { NotificationCenter::defaultCenter().removeObserver(&m_context); }

    QStringList names;

private:
    QObject m_context;
};

class ToolbarCommandsTest : public FakeGatewaySessionTest {
protected:
    void SetUp() override
    {
        FakeGatewaySessionTest::SetUp();
        TWInstructorRemote::resetQuestionTypeIndex();
        QObject::connect(&m_kept, &KeptStationVotes::sessionEnded, &m_keptContext,
            [this](const QString &session) { m_endedOnTheService.append(session); });
    }
    void TearDown() override
    {
        TWInstructorRemote::resetQuestionTypeIndex();
        FakeGatewaySessionTest::TearDown();
    }

    // A session whose poll window acts on nothing: the commands' posts are only recorded.
    TWMasterToolbarWindowController &quietStart()
    {
        TWMasterToolbarWindowController &controller = start();
        controller.pollingController()->clearReferences();
        controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
        return controller;
    }

    TWPollViewModel *pollModel() const { return m_controller->pollingController()->model(); }

    // A session whose socket dropped while the station holds votes: its reconnect panel is up.
    TWMasterToolbarWindowController &reconnectingWithVotesHeld(int votes)
    {
        m_gateway.clearCalls();
        m_gateway.setPendingVotes(votes);
        TWMasterToolbarWindowController &controller = quietStart();
        controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
        return controller;
    }

    // The instructor gives the reconnect up with the panel's Cancel, or its title bar's close button.
    static void giveUpReconnect(TWReconnectSessionWindowController *panel, bool byCloseButton)
    {
        if (byCloseButton)
            panel->window()->close();
        else
            panel->cancelButton()->click();
    }

    void showResults(TWMasterToolbarWindowController &controller)
    {
        controller.masterToolbarView()->resultsButton()->setState(1);
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kToggleResultsWindowWasPressedNotification), controller.masterToolbarView());
        ASSERT_TRUE(controller.resultsCollectionController()->windowsAreVisible());
    }

    RecordingSyntheticKeys m_keys;
    ScopedCurrent<SyntheticKeys> m_keysInPlace { &m_keys };
    // Left sessions the service ended: a kept session it refused for good is dropped unended, not here.
    QStringList m_endedOnTheService;
    QObject m_keptContext;
};

QWidget *visibleCourseSettingsWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"CourseSettingsWindow"_s && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

TEST(ToolbarCommands, CollapsingKeepsTheTopRightCornerAndCutsTheOriginToWholePoints)
{
    EXPECT_EQ(TWMasterToolbarWindowController::frameKeepingTopRight(
                  QRectF(100.5, 200.5, 151, 300), QSizeF(30, 120)),
        QRectF(221, 380, 30, 120));
    EXPECT_EQ(
        TWMasterToolbarWindowController::frameKeepingTopRight(QRectF(221, 380, 30, 120), QSizeF(151, 300)),
        QRectF(100, 200, 151, 300));
}

TEST_F(ToolbarCommandsTest, StartAndStopWaitForRequestsInFlight)
{
    TWMasterToolbarWindowController &controller = quietStart();
    PostedNames posted;
    pollModel()->setBackgroundTaskCount(1);
    controller.togglePoll();
    EXPECT_TRUE(posted.names.isEmpty()) << "a start or stop request still runs";

    pollModel()->setBackgroundTaskCount(0);
    controller.togglePoll();
    pollModel()->setPollingActive(true);
    controller.togglePoll();
    EXPECT_EQ(posted.names,
        QStringList({ QString::fromLatin1(kOnPollingStartButtonNotification),
            QString::fromLatin1(kOnPollingStopButtonNotification) }));
}

// Whatever window the toolbar's settings seam opens (the course window in the application), it
// blocks the remote's start and stop, highlight and select while it is open, and its close brings the
// session's windows back to their level.
TEST_F(ToolbarCommandsTest, AnOpenCourseSettingsWindowBlocksStartStopHighlightAndSelect)
{
    TWMasterToolbarWindowController &controller = quietStart();
    controller.masterToolbarView()->settingsButton()->setState(1);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOpenSettingsWindowWasPressedNotification), controller.masterToolbarView());
    QWidget *window = visibleCourseSettingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller.masterToolbarView()->settingsButton()->state(), 0);
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(m_levels.windowLevel(window), kStatusWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kNormalWindowLevel);
    EXPECT_TRUE(pollModel()->courseSettingsWindowIsVisible());

    PostedNames posted;
    for (int key : { kRemoteKeyA, kRemoteKeyC, kRemoteKeyD, kRemoteKeyE })
        TWInstructorRemote::handleKeyCode(key);
    const QStringList remoteOnly { QString::fromLatin1(kDismissQuestionTypePopUpMenuNotification),
        QString::fromLatin1(kOpenPollingWindowNotification),
        QString::fromLatin1(kOnPollingToggleNotification), QString::fromLatin1(kHighLightRightNotification),
        QString::fromLatin1(kHighLightLeftNotification), QString::fromLatin1(kSelectAnswerNotification) };
    EXPECT_EQ(posted.names, remoteOnly) << "no start, no slide: the toolbar does nothing with them";
    EXPECT_TRUE(m_keys.keys().isEmpty());
    EXPECT_FALSE(controller.pollingController()->window()->isVisible()) << "nor opens the poll window";

    window->close();
    EXPECT_EQ(controller.createCourseController(), nullptr);
    EXPECT_FALSE(pollModel()->courseSettingsWindowIsVisible());
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kStatusWindowLevel);
    posted.names.clear();
    TWInstructorRemote::handleKeyCode(kRemoteKeyA);
    EXPECT_TRUE(posted.names.contains(QString::fromLatin1(kOnPollingStartButtonNotification)));
    controller.cleanup();
}

// The course window the seam makes hands its saved course back; the session then teaches that course.
TEST_F(ToolbarCommandsTest, TheSavedCourseReplacesTheSessionsCourse)
{
    struct EditingWindow : SessionCourseSettingsWindow {
        QWidget *window() const override { return widget.get(); }
        void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &)> handler) override
        {
            *edited = std::move(handler);
        }
        std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
        std::function<void(const JsonDictPtr &)> *edited = nullptr;
    };
    std::function<void(const JsonDictPtr &)> edited;
    JsonDictPtr openedWith;
    TWMasterToolbarWindowController &controller = quietStart();
    controller.setCourseSettingsWindowFactory([&](const JsonDictPtr &course) {
        openedWith = course;
        auto window = std::make_unique<EditingWindow>();
        window->edited = &edited;
        return window;
    });
    controller.openSettingsWindow();
    EXPECT_EQ(openedWith, controller.model()->currentCourseMap());
    ASSERT_TRUE(edited);
    const JsonDictPtr saved = JsonDict::create({ { u"id"_s, kCourseId }, { u"name"_s, u"Optics"_s },
        { u"settings"_s, JsonDict::create({ { u"pollingTimerType"_s, u"DOWN"_s } }) } });
    edited(saved);
    EXPECT_EQ(controller.model()->currentCourseMap(), saved);
    EXPECT_FALSE(pollModel()->isIncrementPollingTimerButtonHidden()) << "a countdown course shows its arrows";
    controller.createCourseController()->window()->close();
    EXPECT_EQ(controller.createCourseController(), nullptr);
}

// A poll window closed by its own controls is no longer "visible" to the session: a reconnect neither shows
// it for a moment nor brings it back.
TEST_F(ToolbarCommandsTest, ClosingThePollWindowTurnsBothPollingButtonsOffAndItStaysClosedAfterAReconnect)
{
    TWMasterToolbarWindowController &controller = quietStart();
    controller.masterToolbarView()->pollingButton()->setState(1);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kTogglePollingWindowWasPressedNotification), controller.masterToolbarView());
    QWidget *pollWindow = controller.pollingController()->window();
    ASSERT_TRUE(pollWindow->isVisible());
    pollWindow->close();
    EXPECT_EQ(controller.masterToolbarView()->pollingButton()->state(), 0);
    EXPECT_EQ(controller.masterToolbarView()->pollingButtonCollapsed()->state(), 0);

    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    EXPECT_EQ(controller.model()->hiddenWindowsOnReconnect(), QStringList())
        << "nothing to hide or bring back";
    EXPECT_FALSE(pollWindow->isVisible());
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
    EXPECT_FALSE(pollWindow->isVisible());
    EXPECT_EQ(controller.masterToolbarView()->pollingButton()->state(), 0);
}

// The remote acts only when the toolbar would take the same click: a key pressed under an alert, while the
// end request runs or during a reconnect does nothing, and the windows come back after a reconnect as they
// were.
TEST_F(ToolbarCommandsTest, TheRemoteDoesNothingWhileTheToolbarTakesNoClick)
{
    TWMasterToolbarWindowController &controller = quietStart();
    const auto post = [&](const char *name) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr);
    };
    struct Case {
        const char *name;
        std::function<void()> enter;
        std::function<void()> leave;
    };
    const QList<Case> cases = {
        { "the end-session alert", [&] { controller.close(); },
            [&] { controller.alertWindowController()->defaultButton()->click(); } },
        { "the delete-question alert", [&] { post(kDeleteQuestionModalAlertWillShowNotification); },
            [&] { post(kDeleteQuestionModalAlertDidShowNotification); } },
        { "the end request",
            [&] { controller.pollingSessionModel()->setIsEndSessionRequestInProgress(true); },
            [&] { controller.pollingSessionModel()->setIsEndSessionRequestInProgress(false); } },
        { "a reconnect",
            [&] {
                controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
            },
            [&] {
                controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
            } },
    };
    const int keys[] = { kRemoteKeyA, kRemoteKeyB, kRemoteKeyC, kRemoteKeyD, kRemoteKeyE, kRemoteKeyLeftArrow,
        kRemoteKeyRightArrow, kRemoteKeyUpArrow, kRemoteKeyDownArrow };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *pollWindow = controller.pollingController()->window();
        const bool pollWindowShown = pollWindow->isVisible();
        c.enter();
        EXPECT_FALSE(controller.takesRemoteCommands());
        PostedNames posted;
        for (int key : keys)
            TWInstructorRemote::handleKeyCode(key);
        EXPECT_TRUE(posted.names.isEmpty()) << posted.names.join(u", "_s).toStdString();
        EXPECT_TRUE(m_keys.keys().isEmpty());
        EXPECT_EQ(TWInstructorRemote::questionTypeIndex(), 0);
        c.leave();
        EXPECT_TRUE(controller.takesRemoteCommands());
        EXPECT_EQ(pollWindow->isVisible(), pollWindowShown) << "the windows are as they were";
        TWInstructorRemote::handleKeyCode(kRemoteKeyDownArrow);
        EXPECT_FALSE(posted.names.isEmpty()) << "the remote acts again";
        TWInstructorRemote::resetQuestionTypeIndex();
    }
}

// While the station's votes wait for the service the network icon says so, in both columns, and it clears
// once they are through.
TEST_F(ToolbarCommandsTest, TheNetworkIconWarnsWhileTheStationsVotesWaitForTheService)
{
    TWMasterToolbarWindowController &controller = quietStart();
    QLabel *icons[] = { controller.masterToolbarView()->networkIconExpanded(),
        controller.masterToolbarView()->networkIconCollapsed() };
    m_gateway.setVotesDelayed(true);
    ASSERT_TRUE(waitUntil([&] { return controller.model()->stationVotesWaiting(); }, 5000ms));
    for (QLabel *icon : icons)
        EXPECT_EQ(icon->toolTip(), QString::fromLatin1(kStationVotesWaitingText));
    m_gateway.setVotesDelayed(false);
    ASSERT_TRUE(waitUntil([&] { return !controller.model()->stationVotesWaiting(); }, 5000ms));
    for (QLabel *icon : icons)
        EXPECT_TRUE(icon->toolTip().isEmpty());
}

TEST_F(ToolbarCommandsTest, TheUpAndDownKeysStepThroughTheQuestionTypesAndOpenThePollWindow)
{
    quietStart();
    PostedNames posted;
    const QString open = QString::fromLatin1(kOpenPollingWindowNotification);
    const QString type = QString::fromLatin1(kOnPollQuestionTypeButtonNotification) + u':';
    TWInstructorRemote::handleKeyCode(kRemoteKeyDownArrow);
    EXPECT_EQ(posted.names, QStringList({ open, type + u"Short Answer"_s }));
    EXPECT_TRUE(m_controller->pollingController()->window()->isVisible());

    TWInstructorRemote::resetQuestionTypeIndex();
    posted.names.clear();
    TWInstructorRemote::handleKeyCode(kRemoteKeyUpArrow);
    EXPECT_EQ(posted.names.last(), type + u"Target"_s);

    TWInstructorRemote::resetQuestionTypeIndex();
    for (int i = 0; i < 4; ++i)
        TWInstructorRemote::handleKeyCode(kRemoteKeyDownArrow);
    EXPECT_EQ(posted.names.last(), type + u"Multiple Choice"_s);
}

TEST_F(ToolbarCommandsTest, KeyATogglesTheQuestionAndOtherCodesDoNothing)
{
    quietStart();
    PostedNames posted;
    TWInstructorRemote::handleKeyCode(kRemoteKeyA);
    const QString start = QString::fromLatin1(kOnPollingStartButtonNotification);
    EXPECT_TRUE(posted.names.removeAll(start) == 1) << "the toolbar starts the question";
    EXPECT_EQ(posted.names,
        QStringList({ QString::fromLatin1(kDismissQuestionTypePopUpMenuNotification),
            QString::fromLatin1(kOpenPollingWindowNotification),
            QString::fromLatin1(kOnPollingToggleNotification) }));

    posted.names.clear();
    for (int code : { 1, 3, 7, 9, 10, 12, 13, 15, 64, 122, 127, 200, -1, -126 })
        TWInstructorRemote::handleKeyCode(code);
    EXPECT_TRUE(posted.names.isEmpty());
    EXPECT_TRUE(m_keys.keys().isEmpty());
    EXPECT_EQ(TWInstructorRemote::questionTypeIndex(), 0);
}

// The arrows go to the presentation whatever shows; C and D turn slides only while no results window shows,
// and move the answer highlight otherwise.
TEST_F(ToolbarCommandsTest, ArrowsAlwaysTurnSlidesAndCAndDOnlyWithoutResults)
{
    TWMasterToolbarWindowController &controller = quietStart();
    TWInstructorRemote::handleKeyCode(kRemoteKeyRightArrow);
    TWInstructorRemote::handleKeyCode(kRemoteKeyC);
    TWInstructorRemote::handleKeyCode(kRemoteKeyD);
    EXPECT_EQ(m_keys.keys(), QList<int>({ 124, 124, 123 }));

    showResults(controller);
    m_keys.clear();
    PostedNames posted;
    TWInstructorRemote::handleKeyCode(kRemoteKeyC);
    TWInstructorRemote::handleKeyCode(kRemoteKeyD);
    TWInstructorRemote::handleKeyCode(kRemoteKeyLeftArrow);
    EXPECT_EQ(m_keys.keys(), QList<int>({ 123 })) << "only the arrow itself";
    EXPECT_FALSE(posted.names.contains(QString::fromLatin1(kNextSlideNotification)));
    controller.cleanup();
}

// Only what showed before the drop comes back; the reconnect panel goes as the socket opens again.
TEST_F(ToolbarCommandsTest, AReconnectBringsBackOnlyTheWindowsThatWereVisible)
{
    TWMasterToolbarWindowController &controller = quietStart();
    controller.window()->show();
    controller.openPollWindow();
    QWidget *pollWindow = controller.pollingController()->window();
    ASSERT_TRUE(pollWindow->isVisible());
    // The results button with no question: the remote's toggle flips nothing, and no window shows.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kToggleResultsWindowWasPressedNotification));

    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    ASSERT_NE(controller.reconnectingWindow(), nullptr);
    EXPECT_TRUE(controller.reconnectingWindow()->window()->isVisible());
    EXPECT_FALSE(pollWindow->isVisible());
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(controller.model()->hiddenWindowsOnReconnect(),
        QStringList({ QString::fromLatin1(kTogglePollingWindowHandler) }));

    QPointer<QWidget> panel = controller.reconnectingWindow()->window();
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
    EXPECT_TRUE(pollWindow->isVisible());
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_FALSE(controller.resultsCollectionController()->windowsAreVisible());
    EXPECT_FALSE(m_attendees.isVisible);
    EXPECT_EQ(controller.reconnectingWindow(), nullptr);
    EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_FALSE(controller.model()->hiddenWindowsOnReconnect().has_value());
    EXPECT_FALSE(controller.model()->reconnectFailed());
    EXPECT_FALSE(controller.isCleanedUp());
    controller.cleanup();
}

// Cancel and the panel's own close button both give the reconnect up, and the session ends.
TEST_F(ToolbarCommandsTest, CancellingOrClosingTheReconnectPanelEndsTheSession)
{
    for (const bool byCloseButton : { false, true }) {
        SCOPED_TRACE(byCloseButton ? "title bar's close button" : "Cancel");
        m_gateway.clearCalls();
        TWMasterToolbarWindowController &controller = quietStart();
        controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
        ASSERT_NE(controller.reconnectingWindow(), nullptr);
        if (byCloseButton)
            controller.reconnectingWindow()->window()->close();
        else
            controller.reconnectingWindow()->cancelButton()->click();
        EXPECT_TRUE(controller.model()->reconnectFailed());
        EXPECT_FALSE(controller.model()->isReconnecting());
        EXPECT_TRUE(isClosed());
        EXPECT_TRUE(m_gateway.calls().contains(u"sessionStop"_s));
        EXPECT_TRUE(m_alerts.alerts().isEmpty()) << "a cancel is no failure";
        // The left session is ended over REST by the kept votes' watch: that request ends before the test
        // does.
        EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(sessionText()); }));
        m_controller.reset();
    }
}

// With the station's votes still held for the service, Cancel (or the title bar's close) first says how many
// and offers to keep waiting: Keep Waiting leaves the panel up and the reconnect running; Leave Anyway ends
// the session. With none held nothing is asked.
TEST_F(ToolbarCommandsTest, CancelWithVotesHeldAsksFirstAndKeepWaitingKeepsTheReconnect)
{
    for (const bool byCloseButton : { false, true }) {
        SCOPED_TRACE(byCloseButton ? "title bar's close button" : "Cancel");
        m_gateway.clearCalls();
        m_gateway.setPendingVotes(18);
        TWMasterToolbarWindowController &controller = quietStart();
        controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
        TWReconnectSessionWindowController *panel = controller.reconnectingWindow();
        ASSERT_NE(panel, nullptr);
        const auto giveUp = [&] {
            if (byCloseButton)
                panel->window()->close();
            else
                panel->cancelButton()->click();
        };
        const qsizetype asked = m_alerts.alerts().size();
        m_alerts.answerWith(0); // Keep Waiting
        giveUp();
        ASSERT_EQ(m_alerts.alerts().size(), asked + 1);
        const Alert &question = m_alerts.alerts().last();
        EXPECT_EQ(question.messageText, u"18 clicker votes are still waiting for the service."_s);
        EXPECT_EQ(question.buttons, QStringList({ u"Keep Waiting"_s, u"Leave Anyway"_s }));
        EXPECT_EQ(controller.reconnectingWindow(), panel);
        EXPECT_TRUE(panel->window()->isVisible());
        EXPECT_FALSE(panel->canceled());
        EXPECT_TRUE(controller.model()->isReconnecting());
        EXPECT_FALSE(controller.isCleanedUp());
        EXPECT_FALSE(m_gateway.calls().contains(u"sessionStop"_s));

        m_alerts.answerWith(1); // Leave Anyway
        const QString session = sessionText();
        service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
        giveUp();
        EXPECT_EQ(m_alerts.alerts().size(), asked + 2);
        EXPECT_TRUE(controller.model()->reconnectFailed());
        EXPECT_TRUE(isClosed());
        // The station's session ends keeping its votes for the service; the session is ended there after
        // them.
        const qsizetype left = m_gateway.calls().indexOf(u"sessionLeave"_s);
        ASSERT_GE(left, 0) << m_gateway.calls().join(u'|').toStdString();
        EXPECT_EQ(m_gateway.calls().indexOf(u"sessionStop"_s, left + 1), left + 1);
        EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(session); }));
        EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
        m_controller.reset();
    }
    m_gateway.setPendingVotes(0);
}

// Each question the toolbar asks, dismissed by keys, gives the keys back to the toolbar (a floating window
// that takes none by itself, so that the window manager would leave them nowhere): "End Your Session?"
// (Escape and the close box answer Don't End), the course window opened from the toolbar, an alert.
TEST_F(ToolbarCommandsTest, TheKeysGoBackToTheToolbarOnceEachOfItsQuestionsIsDismissed)
{
    TWMasterToolbarWindowController &controller = quietStart();
    QWidget *toolbar = controller.window();
    toolbar->show();
    const auto onTheToolbar = [&] {
        // The instructor's click on the toolbar, or the keys that reached it.
        TWFocusOnClick::takeFocus(toolbar);
        return QTest::qWaitForWindowActive(toolbar);
    };
    const auto escape = [](QWidget *window) {
        QTest::keyClick(window->focusWidget() != nullptr ? window->focusWidget() : window, Qt::Key_Escape);
    };
    for (const bool closeBox : { false, true }) {
        SCOPED_TRACE(closeBox ? "End Your Session? closed by its close box" : "End Your Session? by Escape");
        ASSERT_TRUE(onTheToolbar());
        controller.close();
        QWidget *question = controller.alertWindowController()->window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(question));
        if (closeBox)
            pressCloseBox(question);
        else
            escape(question);
        EXPECT_FALSE(question->isVisible());
        EXPECT_FALSE(controller.model()->isCloseRequested());
        EXPECT_TRUE(controller.model()->isBlockingOverlayHidden()) << "Don't End brings the session back";
        EXPECT_FALSE(controller.isCleanedUp());
        EXPECT_TRUE(QTest::qWaitForWindowActive(toolbar)) << "the keys are left nowhere";
    }

    ASSERT_TRUE(onTheToolbar());
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOpenSettingsWindowWasPressedNotification), controller.masterToolbarView());
    QWidget *course = visibleCourseSettingsWindow();
    ASSERT_NE(course, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(course));
    course->close();
    EXPECT_TRUE(QTest::qWaitForWindowActive(toolbar)) << "after the course window";

    ASSERT_TRUE(onTheToolbar());
    TWAlertPresenter presenter;
    presenter.setShownHandler(escape);
    EXPECT_EQ(presenter.runModal(TWMasterToolbarWindowController::endSessionFailureAlert()), 0);
    EXPECT_TRUE(QTest::qWaitForWindowActive(toolbar)) << "after an alert";

    // The attendees window, opened with the keys (it takes them) and closed with them.
    QWidget *attendees = m_attendees.window();
    attendees->show();
    attendees->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(attendees));
    attendees->close();
    EXPECT_TRUE(QTest::qWaitForWindowActive(toolbar)) << "after the attendees window";
}

// The service answers while the question about the held votes is up (the application's own alert window):
// the question closes by itself, as keeping waiting, and nothing is left, kept or ended; a Leave Anyway
// pressed once the session is live again gives nothing up either. The panel goes once the question has
// returned.
TEST_F(ToolbarCommandsTest, TheSessionComingBackWhileTheLeaveQuestionIsUpClosesItAndLeavesNothing)
{
    for (const bool byCloseButton : { false, true }) {
        SCOPED_TRACE(byCloseButton ? "title bar's close button" : "Cancel");
        TWMasterToolbarWindowController &controller = reconnectingWithVotesHeld(14);
        const QString session = sessionText();
        const QPointer<TWReconnectSessionWindowController> panel = controller.reconnectingWindow();
        ASSERT_NE(panel, nullptr);
        TWAlertPresenter presenter;
        ScopedCurrent<AlertPresenter> realAlerts(&presenter);
        QString asked;
        bool closedByItself = false;
        presenter.setShownHandler([&](QDialog *alert) {
            const QPointer<QDialog> window(alert);
            asked = alert->findChild<QLabel *>(u"titleLabel"_s)->text();
            controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
            // What the alert's own event loop runs next: the deletions the reconnect asked for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            closedByItself = !window || !window->isVisible();
            // The instructor's press on Leave Anyway, had the window stayed.
            if (window && window->isVisible())
                window->findChild<QPushButton *>(u"alternateButton"_s)->click();
        });
        giveUpReconnect(panel, byCloseButton);
        EXPECT_EQ(asked, u"14 clicker votes are still waiting for the service."_s);
        EXPECT_TRUE(closedByItself) << "the question outlived the outage it asked about";
        EXPECT_FALSE(controller.isCleanedUp());
        EXPECT_FALSE(controller.model()->reconnectFailed());
        EXPECT_FALSE(controller.model()->isReconnecting());
        EXPECT_EQ(controller.reconnectingWindow(), nullptr);
        EXPECT_TRUE(controller.window()->isVisible());
        EXPECT_FALSE(m_gateway.calls().contains(u"sessionLeave"_s))
            << m_gateway.calls().join(u'|').toStdString();
        EXPECT_FALSE(m_gateway.calls().contains(u"sessionStop"_s));
        EXPECT_FALSE(m_kept.isWatching(session));
        EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
        // Only the kept votes' watch ends it, once, after them (at once here: the fake gateway holds no
        // batch).
        EXPECT_LE(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
        m_controller.reset();
    }
    m_gateway.setPendingVotes(0);
}

// The reconnect gives up while the question about the held votes is up: the panel closes without a second
// question and the station's votes are kept for the service, and the question closes by itself; the panel
// goes only once its question has returned (its Cancel waits on the question in a nested event loop).
TEST_F(ToolbarCommandsTest, TheReconnectFailingWhileTheLeaveQuestionIsUpKeepsThePanelUntilTheQuestionReturns)
{
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    for (const bool byCloseButton : { false, true }) {
        SCOPED_TRACE(byCloseButton ? "title bar's close button" : "Cancel");
        TWMasterToolbarWindowController &controller = reconnectingWithVotesHeld(14);
        const QString session = sessionText();
        controller.setReconnectPatience(0ms);
        const QPointer<TWReconnectSessionWindowController> panel = controller.reconnectingWindow();
        ASSERT_NE(panel, nullptr);
        TWAlertPresenter presenter;
        ScopedCurrent<AlertPresenter> realAlerts(&presenter);
        QStringList asked;
        bool panelOutlivedTheFailure = false;
        bool closedByItself = false;
        presenter.setShownHandler([&](QDialog *alert) {
            asked.append(alert->findChild<QLabel *>(u"titleLabel"_s)->text());
            if (asked.size() > 1) {
                alert->reject(); // "Lost Network Connection": OK
                return;
            }
            const QPointer<QDialog> window(alert);
            controller.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);
            // What the question's own event loop runs next: the deletions the failure asked for.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            panelOutlivedTheFailure = !panel.isNull();
            closedByItself = !window || !window->isVisible();
        });
        giveUpReconnect(panel, byCloseButton);
        EXPECT_TRUE(panelOutlivedTheFailure)
            << "the panel went while its Cancel still waited on its question";
        EXPECT_TRUE(closedByItself) << "the question outlived the reconnect it asked about";
        ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
        EXPECT_EQ(asked.first(), u"14 clicker votes are still waiting for the service."_s);
        EXPECT_EQ(asked.last(), QString::fromLatin1(kLostNetworkConnectionMessage));
        EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));
        EXPECT_EQ(m_gateway.calls().count(u"sessionLeave"_s), 1)
            << m_gateway.calls().join(u'|').toStdString();
        EXPECT_TRUE(isClosed());
        EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(session); }));
        EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
        m_controller.reset();
    }
    m_gateway.setPendingVotes(0);
}

// A reconnect that fails: the cancel steps and the station's session ended keeping its votes for the service
// (as when the instructor leaves: the station takes nothing more, and a quit during the alert finds them
// kept), then the one "Lost Network Connection" alert; the session ended there after the votes, and the
// toolbar closed.
TEST_F(ToolbarCommandsTest, AFailedReconnectCancelsAlertsStopsAndCloses)
{
    m_gateway.setPendingVotes(7);
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    struct Observing : AlertPresenter {
        int runModal(const Alert &alert) override
        {
            shown = &alert;
            reconnectFailed = controller->model()->reconnectFailed();
            panelGone = controller->reconnectingWindow() == nullptr;
            gatewayCallsBefore = gateway->calls();
            // The program ends while the alert is up: the votes are kept already, and no end goes before
            // them.
            controller->endSessionForTermination([this] { ++endedForTermination; });
            return 0;
        }
        int endedForTermination = 0;
        TWMasterToolbarWindowController *controller = nullptr;
        FakeGatewayPort *gateway = nullptr;
        const Alert *shown = nullptr;
        bool reconnectFailed = false;
        bool panelGone = false;
        QStringList gatewayCallsBefore;
    } alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    TWMasterToolbarWindowController &controller = quietStart();
    alerts.controller = &controller;
    alerts.gateway = &m_gateway;
    controller.setReconnectPatience(0ms);
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    controller.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);

    EXPECT_EQ(alerts.shown, &TWReconnectSessionWindowController::sessionReconnectFailedAlert());
    EXPECT_EQ(&TWReconnectSessionWindowController::sessionReconnectFailedAlert(),
        &TWReconnectSessionWindowController::sessionReconnectFailedAlert());
    ASSERT_NE(alerts.shown, nullptr);
    EXPECT_EQ(alerts.shown->messageText, QString::fromLatin1(kLostNetworkConnectionMessage));
    EXPECT_EQ(alerts.shown->buttons, QStringList({ u"OK"_s }));
    EXPECT_TRUE(alerts.reconnectFailed && alerts.panelGone) << "the cancel steps ran first";
    EXPECT_TRUE(alerts.gatewayCallsBefore.contains(u"sessionLeave"_s))
        << "the votes are kept before the alert";
    EXPECT_EQ(alerts.endedForTermination, 1) << "the end asked meanwhile goes at once, sending nothing";
    const qsizetype left = m_gateway.calls().indexOf(u"sessionLeave"_s);
    ASSERT_GE(left, 0) << m_gateway.calls().join(u'|').toStdString();
    EXPECT_GT(m_gateway.calls().indexOf(u"sessionStop"_s, left), left);
    EXPECT_TRUE(isClosed());
    const QString session = sessionText();
    EXPECT_TRUE(waitUntil([&] { return !m_kept.isWatching(session); }));
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
    m_gateway.setPendingVotes(0);
}

// The program ends and its session's end is lost or refused: the session is handed on as a left one, ended
// over REST while the quit waits (and said when not confirmed in time) or at the next start, which says so.
// The quit is never told it ended with nothing left to say.
TEST_F(ToolbarCommandsTest, EndingTheProgramWhenTheEndIsNotConfirmedLeavesTheSessionToBeEnded)
{
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    for (const FakeSocketReply &reply : { FakeSocketReply::dropped(), FakeSocketReply::withStatus(500) }) {
        SCOPED_TRACE(reply.drop ? "dropped" : "refused");
        service().scriptSocket(u"PUT"_s, u"session/*"_s, reply);
        TWMasterToolbarWindowController &controller = open();
        const QString session = sessionText();
        // Whether the session is handed on is asked as the quit is told: the kept session's end over REST
        // may be answered before any later look.
        std::optional<bool> keptWhenEnded;
        controller.endSessionForTermination([&] { keptWhenEnded = m_kept.isWatching(session); });
        ASSERT_TRUE(waitUntil([&] { return keptWhenEnded.has_value(); }));
        EXPECT_TRUE(*keptWhenEnded) << "the quit is told the session ended, and nothing ends it";
        // Ended over REST after all.
        EXPECT_TRUE(waitUntil([&] { return m_endedOnTheService.contains(session); }));
        EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
        m_controller.reset();
    }
    {
        SCOPED_TRACE("the program ends before any answer");
        service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::none());
        m_started = 0;
        TWMasterToolbarWindowController &controller = open();
        const QString session = sessionText();
        bool ended = false;
        controller.endSessionForTermination([&] { ended = true; });
        const auto endSent = [&] {
            const QList<RecordedSocketMessage> sent = service().socketMessages();
            return std::any_of(sent.cbegin(), sent.cend(), [](const RecordedSocketMessage &m) {
                return m.method() == u"PUT"_s && m.resource().value(1) == u"end"_s;
            });
        };
        ASSERT_TRUE(waitUntil(endSent));
        const QString instructor = KeptStationVotes::signedInUserId(m_resolver);
        ASSERT_FALSE(instructor.isEmpty());
        // As the program ends: the sign-in goes (not to be remembered), then the event loop.
        EXPECT_EQ(quit_run::runAfter([this] {
            m_resolver.getCredentialStorageService()->removeLoginCredentialsFromKeychain();
            QCoreApplication::exit(0);
        }),
            0);
        EXPECT_FALSE(ended);
        EXPECT_TRUE(m_kept.isWatching(session))
            << "the program ended with the session's end unanswered, unkept";
        // The next start takes up the kept session only for the instructor who ran it.
        QFile file(m_dir.filePath(u"kept/"_s + session + u".keptvotes"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        const auto record = KeptStationVotes::fromBytes(file.readAll(), &error);
        ASSERT_TRUE(record.has_value()) << "the next start takes it as damaged: " << error.toStdString();
        EXPECT_EQ(record->userId, instructor);
        m_controller.reset();
    }
}

// The program ends (Quit, a signal) during an outage with the station's votes still held: they are kept, as
// when the instructor leaves, for the next start to send; the session is not ended on the service before
// them.
TEST_F(ToolbarCommandsTest, EndingTheProgramDuringAnOutageKeepsTheHeldVotes)
{
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    TWMasterToolbarWindowController &controller = reconnectingWithVotesHeld(9);
    const QString session = sessionText();
    // Asked as the quit is told: the kept session's end (sent at once) may be answered before any later look.
    std::optional<bool> keptWhenEnded;
    controller.endSessionForTermination([&] { keptWhenEnded = m_kept.isWatching(session); });
    ASSERT_TRUE(waitUntil([&] { return keptWhenEnded.has_value(); }));
    EXPECT_EQ(m_gateway.calls().count(u"sessionLeave"_s), 1) << m_gateway.calls().join(u'|').toStdString();
    EXPECT_FALSE(m_gateway.calls().contains(u"sessionStop"_s)) << "stopping would give the votes up";
    EXPECT_TRUE(*keptWhenEnded);
    // Only the kept votes' watch ends it, once, after them (at once here: the fake gateway holds no batch).
    EXPECT_TRUE(waitUntil([&] { return m_endedOnTheService.contains(session); }));
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
    m_gateway.setPendingVotes(0);
}

// The program ends while End's question about the station's held votes is up: the votes are kept for the
// service, and the gateway holding none any more is no delivery: no end of the session goes before them; the
// kept votes' watch ends it, once, after them.
TEST_F(ToolbarCommandsTest, EndingTheProgramWhileEndWaitsForTheVotesSendsNoEndBeforeTheKeptVotes)
{
    service().script(u"PUT"_s, u"/vantry/v1/session/end/*"_s, FakeReply::json(200, "{}"));
    service().scriptSocket(u"PUT"_s, u"session/*"_s, FakeSocketReply::withStatus(200, QByteArray("{}")));
    m_gateway.setPendingVotes(9);
    TWMasterToolbarWindowController &controller = open();
    const QString session = sessionText();
    m_gateway.setKeptVotes(session, 9);
    m_gateway.setKeptBatches(session,
        uR"([{"sessionId":"%1","server":"127.0.0.1:9","batchId":"b1","votes":9,"body":"{}"}])"_s.arg(session)
            .toUtf8());
    struct EndingWhileAsked : AlertPresenter {
        int runModal(const Alert &alert) override
        {
            shown.append(alert.messageText);
            if (alert.messageText == QString::fromLatin1(StationVotes::kVotesHeldMessage).arg(9))
                controller->endSessionForTermination([this] { ++ended; });
            return 0; // Wait Longer (or OK)
        }
        TWMasterToolbarWindowController *controller = nullptr;
        QStringList shown;
        int ended = 0;
    } alerts;
    alerts.controller = &controller;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return alerts.ended == 1; }, StationVotes::kDeliveryWait + 10s))
        << alerts.shown.join(u'|').toStdString();
    EXPECT_EQ(m_gateway.calls().count(u"sessionLeave"_s), 1) << m_gateway.calls().join(u'|').toStdString();
    EXPECT_TRUE(m_kept.isWatching(session));
    EXPECT_TRUE(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).isEmpty());

    // The kept votes reach the service: then, and only then, the session ends there.
    m_gateway.setKeptVotes(session, 0);
    ASSERT_TRUE(waitUntil([&] { return !m_kept.isWatching(session); }));
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/end/"_s + session).size(), 1);
    EXPECT_TRUE(messages(u"session"_s).isEmpty()) << "no end went over the socket before the kept votes";
    m_gateway.setPendingVotes(0);
}

// Over the fake service: the connection drops, the service refuses the socket for a while, and the session
// keeps trying behind its panel until the socket opens again, then shows its windows as they were.
TEST_F(ToolbarCommandsTest, TheSessionRidesOutAnOutageOfTheService)
{
    TWMasterToolbarWindowController &controller = open();
    controller.setReconnectRetryDelay(50ms);
    controller.window()->show();
    controller.openPollWindow();
    service().scriptSocketOpen({ FakeSocketOpen::refused(503), FakeSocketOpen::refused(503),
        FakeSocketOpen::refused(503), FakeSocketOpen::accept() });
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitUntil([&] { return controller.reconnectingWindow() != nullptr; }));
    EXPECT_FALSE(controller.pollingController()->window()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return controller.reconnectingWindow() == nullptr; }, 20s));
    EXPECT_EQ(controller.socket()->state(), VantrySocketState::Open);
    EXPECT_TRUE(controller.pollingController()->window()->isVisible());
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_FALSE(controller.isCleanedUp());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_EQ(m_started, 1);
    controller.cleanup();
}

// With the dashboard hidden during a session, the toolbar and the poll window are where the instructor
// finds the application menu and Ctrl+Q.
TEST_F(ToolbarCommandsTest, TheToolbarAndThePollWindowTakeTheFocusOnlyWhenClicked)
{
    CountedApplicationMenu menu;
    TWMasterToolbarWindowController &controller = open();
    QWidget *panel = controller.window();
    {
        SCOPED_TRACE("toolbar");
        // The footer between the settings button and the network icon.
        expectFocusOnlyWhenClicked(panel, QPoint(panel->width() / 2, panel->height() - 8), menu);
    }
    menu.quits = 0;
    {
        SCOPED_TRACE("poll window");
        QWidget *pollWindow = controller.pollingController()->window();
        // Under the question-type pop-up, beside the start button.
        expectFocusOnlyWhenClicked(
            pollWindow, QPoint(pollWindow->width() - 4, pollWindow->height() - 4), menu);
    }
}
