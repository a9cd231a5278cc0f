// The live session controller against the fake service's session socket: the session started once, the
// pushed events reaching the model, the poll window and the attendees window, the base station driven
// through the real gateway over the simulated station (or a fake port where only the calls matter), the
// socket's state table, and the end-of-session dialogue with its failures.
#include "../../gateway/GatewayTestSupport.h"
#include "EventSpy.h"
#include "LiveSessionFixture.h"
#include "TelemetryTestSupport.h"

#include "live/AttendeeNames.h"
#include "live/station/StationVotes.h"
#include "results/ResponsesAdapter.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "session/TWDraggableWindow.h"
#include "session/TWPollingSessionModel.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/attendees/TWAttendanceSessionAttendeeAdapter.h"
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollViewModel.h"
#include "session/poll/TWPollWindowController.h"
#include "session/toolbar/TWInstructorRemote.h"
#include "session/toolbar/TWMasterToolbarView.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"

#include "startup/TWAppDelegate.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "doubles/FakeGatewayPort.h"
#include "doubles/RecordingSyntheticKeys.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "gateway/KeloGatewayPort.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "records/KeloRoster.h"
#include "records/ParticipantJoinEvent.h"
#include "records/TWAttendanceSessionParticipantV1.h"

#include <QApplication>
#include <QDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace gatewaytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Records each alert with the gateway calls made before it.
class OrderedAlerts : public ScriptedAlertPresenter {
public:
    explicit OrderedAlerts(const FakeGatewayPort &gateway)
        : m_gateway(gateway)
    {
    }
    int runModal(const Alert &alert) override
    {
        callsBefore.append(m_gateway.calls());
        return ScriptedAlertPresenter::runModal(alert);
    }
    QList<QStringList> callsBefore;

private:
    const FakeGatewayPort &m_gateway;
};

class StationSessionTest : public LiveSessionTest {
protected:
    void SetUp() override
    {
        LiveSessionTest::SetUp();
        resetGateway();
        API_init();
        movira_control_plug();
        ASSERT_TRUE(m_port.isGatewayConnected());
        m_port.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&m_port);
    }
    void TearDown() override
    {
        LiveSessionTest::TearDown();
        resetGateway();
    }

    // Starts a question the service accepts, and waits for the station to take votes.
    TWPollViewModel *startQuestion(TWMasterToolbarWindowController &controller)
    {
        service().scriptSocket(u"PUT"_s, u"question/*"_s,
            FakeSocketReply::withStatus(201,
                json(uR"({"id":"%1","sessionId":"%2","questionType":1,"questionNumber":1})"_s.arg(
                    kQuestionId, sessionText()))));
        service().scriptSocket(u"PUT"_s, u"attachment/*"_s, FakeSocketReply::withStatus(200));
        controller.pollingController()->setScreenshotProvider([](QScreen *) { return QByteArray(); });
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
        TWPollViewModel *pollModel = controller.pollingController()->model();
        EXPECT_TRUE(waitUntil([&] { return pollModel->pollingActive(); }));
        EXPECT_TRUE(waitUntil([] { return movira_control_state() == MOVIRA_STATE_VOTING; }));
        return pollModel;
    }

    KeloGatewayPort m_port;
};

} // namespace

TEST_F(StationSessionTest, AWholeSessionOverTheStation)
{
    TWMasterToolbarWindowController &controller = open();
    settle(200ms);
    EXPECT_EQ(m_started, 1) << "SessionStarted is posted once";
    EXPECT_FALSE(movira_control_is_open()) << "the station waits for the service's session";

    push(u"session"_s, u"{\"id\":\"%1\"}"_s.arg(sessionText()));
    ASSERT_TRUE(waitUntil([] { return movira_control_state() == MOVIRA_STATE_LOGIN; }));
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_FREQUENCY), "CD");
    ASSERT_TRUE(waitUntil([] { return stationValue(MOVIRA_CONFIG_WELCOME_MESSAGE) == "WELCOME"; }));
    const std::vector<std::string> calls = stationCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "movira_state_enter_login remote=12345670"), calls.end());

    // Joins: a name of three words, and one without an id that is skipped.
    push(
        u"sessionJoin"_s, uR"([{"userId":"%1","name":"Ada King Lovelace"},{"name":"Nobody"}])"_s.arg(kAdaId));
    ASSERT_TRUE(waitUntil([&] { return m_attendees.joined.size() == 1; }));
    settle(200ms);
    ASSERT_EQ(m_attendees.joined.size(), 1);
    // No roster for the course: the announced name whole.
    EXPECT_EQ(m_attendees.joined.first()->name(), u"Ada King Lovelace"_s);
    EXPECT_EQ(controller.pollingSessionModel()->attendees().size(), 1);

    // A question, then an answer push: the model's counts, the vote count and the station's first line.
    TWPollViewModel *pollModel = startQuestion(controller);
    ASSERT_FALSE(HasFailure());
    push(u"answer"_s,
        uR"({"questionId":"%1","count":3,"questionAnswerBuckets":{"a":{"bucketLabel":"a","countValue":2},"b":{"bucketLabel":"b","countValue":1}},"userAnswers":[{"userId":"%2","answer":"a"}]})"_s
            .arg(kQuestionId, kAdaId));
    ASSERT_TRUE(waitUntil([&] { return pollModel->voteCount() == 3; }));
    ASSERT_EQ(controller.pollingSessionModel()->sortedQuestions().size(), 1u);
    EXPECT_TRUE(controller.pollingSessionModel()->attendees().first()->isResponded());
    ASSERT_TRUE(waitUntil(
        [] { return QString::fromStdString(stationValue(MOVIRA_CONFIG_DISPLAY_LINE_1)).startsWith(u"3 "_s); },
        3000ms))
        << stationValue(MOVIRA_CONFIG_DISPLAY_LINE_1);

    push(u"sessionLeave"_s, u"{\"userId\":\"%1\"}"_s.arg(kAdaId));
    ASSERT_TRUE(waitUntil([&] { return m_attendees.left.size() == 1; }));

    // End Session: the end request, the disconnect, the station closed with its idle lines.
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    const QList<RecordedSocketMessage> ends = messages(u"session"_s);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_EQ(ends.first().resource(), (QStringList { u"session"_s, u"end"_s, sessionText() }));
    ASSERT_TRUE(waitUntil([] { return !movira_control_is_open(); }));
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_DISPLAY_LINE_1), "Movira System   ");
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_DISPLAY_LINE_2), "    USB Base    ");
    EXPECT_EQ(controller.socket()->state(), VantrySocketState::Closed);
    settle(200ms);
    EXPECT_EQ(m_attendees.cleanups, 1) << "the clean-up runs once";
}

// After a lost connection the service pushes the session again on the new socket: the station's session goes
// on as it was, the open question still taking votes, rather than starting over at the login.
TEST_F(StationSessionTest, TheSessionPushedAgainAfterAReconnectLeavesTheStationsSessionRunning)
{
    TWMasterToolbarWindowController &controller = open();
    push(u"session"_s, u"{\"id\":\"%1\"}"_s.arg(sessionText()));
    ASSERT_TRUE(waitUntil([] { return movira_control_state() == MOVIRA_STATE_LOGIN; }));
    startQuestion(controller);
    ASSERT_FALSE(HasFailure());
    const size_t before = stationCalls().size();

    ASSERT_GT(service().dropSocketConnections(), 0);
    ASSERT_TRUE(waitUntil([&] { return controller.model()->isReconnecting(); }));
    ASSERT_TRUE(waitUntil([&] { return !controller.model()->isReconnecting(); }, 20s));
    push(u"session"_s, u"{\"id\":\"%1\"}"_s.arg(sessionText()));
    settle(300ms);

    EXPECT_EQ(m_started, 1);
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
    const std::vector<std::string> calls = stationCalls();
    for (size_t i = before; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].find("movira_state_enter_login"), std::string::npos) << calls[i];
}

// The instructor remote's keys as the station delivers them: through the gateway's callback to the main
// thread, where down chooses the next question type (the index going on in the next session) and the right
// arrow turns the presentation's slide.
TEST_F(StationSessionTest, TheRemotesKeysReachTheSessionThroughTheGateway)
{
    RecordingSyntheticKeys keys;
    ScopedCurrent<SyntheticKeys> keysInPlace(&keys);
    TWInstructorRemote::resetQuestionTypeIndex();
    const auto press = [](int32_t stationKey) {
        injectAndDeliver({ movira_control_make_key(
            MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY, 0, remoteId(0x12, 0x34, 0x56), stationKey) });
    };
    const auto startSession = [&] {
        m_started = 0;
        TWMasterToolbarWindowController &controller = open();
        push(u"session"_s, u"{\"id\":\"%1\"}"_s.arg(sessionText()));
        EXPECT_TRUE(waitUntil([] { return movira_control_state() == MOVIRA_STATE_LOGIN; }));
        return controller.pollingController()->model();
    };
    constexpr int32_t kStationDown = 132;
    constexpr int32_t kStationRight = 130;

    TWPollViewModel *poll = startSession();
    press(kStationDown);
    EXPECT_TRUE(waitUntil([&] { return poll->selectedQuestionType() == kQuestionTypeShort; }));
    press(kStationRight);
    EXPECT_TRUE(waitUntil([&] { return keys.keys() == QList<int>({ kVirtualKeyRightArrow }); }));

    m_controller.reset();
    ASSERT_TRUE(waitUntil([] { return !movira_control_is_open(); }));
    poll = startSession();
    press(kStationDown);
    EXPECT_TRUE(waitUntil([&] { return poll->selectedQuestionType() == kQuestionTypeNumer; }))
        << "the second session goes on from the first one's type";
    TWInstructorRemote::resetQuestionTypeIndex();
}

TEST_F(FakeGatewaySessionTest, TheCoursesScoreSettingsGoToTheSessionAndAbsentOnesKeepTheirDefaults)
{
    TWMasterToolbarWindowController &controller = start();
    const KeloScoreSettingsPtr defaults = KeloScoreSettings::scoreSettings();
    const KeloScoreSettingsPtr settings = controller.pollingSessionModel()->scoreSettings();
    EXPECT_EQ(settings->pointsResponding().toInt64(), 2);
    EXPECT_EQ(settings->pointsCorrectResponse(), defaults->pointsCorrectResponse());
    EXPECT_EQ(settings->participantEarnPoints(), defaults->participantEarnPoints());
}

TEST_F(FakeGatewaySessionTest, StateTable)
{
    TWMasterToolbarWindowController &controller = start();
    // A socket that never started cannot close, reconnect or fail.
    for (VantrySocketState state :
        { VantrySocketState::Closed, VantrySocketState::Reconnecting, VantrySocketState::Error })
        controller.socketDidChangeState(state, VantrySocketState::NotStarted);
    EXPECT_FALSE(controller.isCleanedUp());
    EXPECT_FALSE(controller.model()->isReconnecting());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());

    controller.socketDidChangeState(VantrySocketState::Connecting, VantrySocketState::NotStarted);
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
    EXPECT_EQ(m_started, 1);
    EXPECT_TRUE(controller.hasConnectedOnce());
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    EXPECT_TRUE(controller.model()->isReconnecting());
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
    EXPECT_FALSE(controller.model()->isReconnecting());
    EXPECT_EQ(m_started, 1) << "a second Open posts nothing";

    // While the end request runs, Reconnecting shows nothing.
    controller.pollingSessionModel()->setIsEndSessionRequestInProgress(true);
    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    EXPECT_FALSE(controller.model()->isReconnecting());
    controller.pollingSessionModel()->setIsEndSessionRequestInProgress(false);
    EXPECT_FALSE(controller.isCleanedUp());
}

TEST_F(FakeGatewaySessionTest, ErrorShowsTheAlertThenStopsTheGatewayAndCloses)
{
    OrderedAlerts alerts(m_gateway);
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    TWMasterToolbarWindowController &controller = start();
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
    controller.window()->show();
    controller.socketDidChangeState(VantrySocketState::Error, VantrySocketState::Reconnecting);
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts().first().messageText, QString::fromLatin1(kLostNetworkConnectionMessage));
    EXPECT_TRUE(alerts.callsBefore.first().isEmpty()) << "the gateway stops after the alert";
    EXPECT_EQ(m_gateway.calls(), QStringList { u"sessionStop"_s });
    EXPECT_TRUE(isClosed());
    EXPECT_EQ(m_attendees.cleanups, 1);
}

TEST_F(FakeGatewaySessionTest, WithoutABaseStationTheGatewayIsNeverCalled)
{
    m_gateway.setIsMoviraGatewayConnected(false);
    TWMasterToolbarWindowController &controller = start();
    controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Connecting);
    controller.sessionEvent(VantryID::randomVantryID());
    controller.socketDidChangeState(VantrySocketState::Closed, VantrySocketState::Open);
    EXPECT_TRUE(controller.isCleanedUp());
    EXPECT_TRUE(m_gateway.calls().isEmpty()) << m_gateway.calls().join(u", "_s).toStdString();
}

TEST_F(FakeGatewaySessionTest, SessionEventStartsTheStationSession)
{
    TWMasterToolbarWindowController &controller = start();
    const VantryID session = VantryID::randomVantryID();
    controller.sessionEvent(session);
    ASSERT_EQ(m_gateway.calls().size(), 3);
    EXPECT_EQ(m_gateway.calls().at(0),
        u"sessionStart 2 %1 %2 CD 127.0.0.1:%3 %4"_s.arg(session.description(), kCourseId)
            .arg(service().port())
            .arg(kRemote));
    EXPECT_TRUE(m_gateway.calls().at(1).startsWith(u"registerInstructorCallback"_s));
    EXPECT_EQ(m_gateway.calls().at(2), u"setWelcomeMessage WELCOME"_s);
    // A session let go without ending (the application quitting) stops the station's session too.
    m_controller.reset();
    EXPECT_EQ(m_gateway.calls().last(), u"sessionStop"_s);

    // Without a remote the gateway gets none.
    m_gateway.clearCalls();
    start(QString()).sessionEvent(session);
    ASSERT_FALSE(m_gateway.calls().isEmpty());
    EXPECT_TRUE(m_gateway.calls().first().endsWith(u" (null)"_s)) << m_gateway.calls().first().toStdString();
}

TEST(MasterToolbarWindowController, GatewayServerTakesTheSchemesPortWhenNoneIsGiven)
{
    const std::pair<QString, QString> cases[] = {
        { u"https://api.kelo.example/"_s, u"api.kelo.example:443"_s },
        { u"http://127.0.0.1/"_s, u"127.0.0.1:80"_s },
        { u"http://127.0.0.1:8080/"_s, u"127.0.0.1:8080"_s },
        { u"https://api.kelo.example:8443/vantry/"_s, u"api.kelo.example:8443"_s },
    };
    for (const auto &[server, expected] : cases)
        EXPECT_EQ(TWMasterToolbarWindowController::gatewayServerFromServerString(server), expected)
            << server.toStdString();
}

TEST(MasterToolbarWindowController, ThePollWindowOpensBesideTheToolbar)
{
    const QRect screen(0, 0, 1600, 1000);
    const QRect panel(725, 420, 151, 160);
    struct Case {
        QRect frame;
        QPoint expected;
    };
    const Case cases[] = {
        { QRect(100, 100, 210, 50), QPoint(100, 100) }, // clear of the panel, even once open
        { QRect(695, 475, 210, 50), QPoint(725 - 8 - kPollWindowOpenWidth, 420) },
        { QRect(500, 475, 210, 50), QPoint(725 - 8 - kPollWindowOpenWidth, 420) }, // would grow over it
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            TWMasterToolbarWindowController::pollWindowOriginBesidePanel(c.frame, panel, screen), c.expected);
    // No room on the left: to the right.
    EXPECT_EQ(TWMasterToolbarWindowController::pollWindowOriginBesidePanel(
                  QRect(20, 30, 210, 50), QRect(10, 20, 151, 160), screen),
        QPoint(10 + 151 + 8, 20));
}

TEST(MasterToolbarWindowController, TheToolbarAndThePollWindowGoBesideTheWindowsTheInstructorReads)
{
    using Frames = TWMasterToolbarWindowController::SessionWindowFrames;
    const QRect screen(0, 0, 1600, 1000);
    const QRect results(440, 220, 720, 560); // centred, where both opened too
    const QRect panel(725, 420, 151, 160);
    const QRect poll(725 - 8 - kPollWindowOpenWidth, 420, 210, 50);

    const Frames placed
        = TWMasterToolbarWindowController::framesClearOfReadingWindows({ panel, poll }, { results }, screen);
    EXPECT_FALSE(placed.panel.intersects(results));
    EXPECT_EQ(placed.panel.size(), panel.size());
    const QRect open(placed.pollWindow.topLeft(), QSize(kPollWindowOpenWidth, 50));
    EXPECT_FALSE(open.intersects(results)) << "not under the results, even once open";
    EXPECT_FALSE(open.intersects(placed.panel));
    EXPECT_TRUE(screen.contains(placed.panel) && screen.contains(open));

    // Clear already: nothing moves; a window not shown stays as it is.
    const Frames clear = TWMasterToolbarWindowController::framesClearOfReadingWindows(
        { QRect(20, 20, 151, 160), QRect() }, { results }, screen);
    EXPECT_EQ(clear.panel, QRect(20, 20, 151, 160));
    EXPECT_TRUE(clear.pollWindow.isNull());
    // The poll window alone over the attendees window: only it moves.
    const QRect attendees(100, 100, 300, 500);
    const Frames pollOnly = TWMasterToolbarWindowController::framesClearOfReadingWindows(
        { QRect(1200, 100, 151, 160), QRect(150, 300, 210, 50) }, { attendees }, screen);
    EXPECT_EQ(pollOnly.panel, QRect(1200, 100, 151, 160));
    EXPECT_FALSE(QRect(pollOnly.pollWindow.topLeft(), QSize(kPollWindowOpenWidth, 50)).intersects(attendees));
}

// A join announces one string, which cannot tell where the given names end: the lists take the given and
// family names from the roster, which holds them apart; a student the roster does not list shows the
// announced name whole; a student without a name shows as the roster shows one.
TEST_F(FakeGatewaySessionTest, AttendeesShowTheRostersGivenAndFamilyNamesWhole)
{
    const QString maryId = u"1c2d3e4f-5061-4728-93a4-b5c6d7e8f901"_s;
    const QString namelessId = u"2d3e4f50-6172-4839-a4b5-c6d7e8f90a12"_s;
    const QString guestId = u"3e4f5061-7283-494a-b5c6-d7e8f90a1b23"_s;
    service().script(u"GET"_s, u"/vantry/v4/roster/course/*"_s,
        FakeReply::json(200,
            json(uR"({"maxPossiblePoints":2,"rosterEntries":[
                {"id":"%1","firstName":"Mary Ann","lastName":"Smith"},
                {"id":"%2","firstName":"","lastName":""},
                {"id":"%3","firstName":"Ada","lastName":"King Lovelace"}]})"_s.arg(
                maryId.toUpper(), namelessId, kAdaId))));
    TWMasterToolbarWindowController &controller = start();
    const auto join = [&](const QString &userId, const QString &name) {
        auto event = std::make_shared<ParticipantJoinEvent>();
        event->setUserId(VantryID::identifierFromString(userId));
        event->setName(name);
        controller.sessionJoinedEvent({ event });
    };
    // Before the roster is in: the announced name whole, never cut at a blank.
    join(kAdaId, u"Ada King Lovelace"_s);
    ASSERT_EQ(m_attendees.joined.size(), 1);
    EXPECT_EQ(m_attendees.joined.at(0)->name(), u"Ada King Lovelace"_s);

    controller.initialize();
    ASSERT_TRUE(waitUntil([&] { return m_attendees.joined.at(0)->lastName() == u"King Lovelace"_s; }))
        << "the roster names the rows already shown";
    EXPECT_EQ(m_attendees.joined.at(0)->name(), u"King Lovelace, Ada"_s);

    join(maryId, u"Mary Ann Smith"_s);
    join(namelessId, u" "_s);
    join(guestId, u"Tom & Jerry Amp"_s);
    ASSERT_EQ(m_attendees.joined.size(), 4);
    const QStringList expected { u"King Lovelace, Ada"_s, u"Smith, Mary Ann"_s, u"-- Not Registered --"_s,
        u"Tom & Jerry Amp"_s };
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_attendees.joined.at(i)->name(), expected.at(i));
        // What the row becomes when the session ends shows the same.
        EXPECT_EQ(TWAttendanceSessionAttendeeAdapter(*m_attendees.joined.at(i)).name(), expected.at(i));
    }
    EXPECT_EQ(controller.pollingSessionModel()->attendees().at(1)->firstName(), u"Mary Ann"_s);
}

TEST(AttendeeNames, ShownLastCommaFirstOneAloneOrAsTheRosterShowsNoName)
{
    const struct {
        QString first, last, shown;
    } cases[] = {
        { u"Mary Ann"_s, u"Smith"_s, u"Smith, Mary Ann"_s },
        { u"Ana"_s, u"de la Cruz"_s, u"de la Cruz, Ana"_s },
        { u"Ana"_s, QString(), u"Ana"_s },
        { QString(), u"Smith"_s, u"Smith"_s },
        { QString(), QString(), u"-- Not Registered --"_s },
        { u" "_s, u""_s, u"-- Not Registered --"_s },
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttendeeNames::displayName(c.first, c.last), c.shown) << c.first.toStdString();
    // Every list of the attendees window names a nameless student so: attendance, poll and its end.
    auto participant = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
    EXPECT_EQ(TWAttendanceSessionAttendeeAdapter(*participant).name(), u"-- Not Registered --"_s);
    const TWPollingSessionAttendeeAdapter polling(u"u"_s, QString(), QString(), false);
    EXPECT_EQ(polling.name(), u"-- Not Registered --"_s);
    EXPECT_EQ(TWAttendanceSessionAttendeeAdapter(polling).name(), u"-- Not Registered --"_s);
    participant->setFirstName(u"Mary Ann"_s);
    participant->setLastName(u"Smith"_s);
    EXPECT_EQ(TWAttendanceSessionAttendeeAdapter(*participant).name(), u"Smith, Mary Ann"_s);

    // The names of a student the roster lists, whatever the announced name; others' announced names whole.
    KeloRoster roster;
    roster.setupRosterFromDictionary(JsonValue(JsonDict::create({ { u"rosterEntries"_s,
        JsonList::create({ JsonDict::create({ { u"id"_s, u"ABC"_s }, { u"firstName"_s, u"Mary Ann"_s },
            { u"lastName"_s, u"Smith"_s } }) }) } })));
    AttendeeNames names;
    names.setRoster(roster);
    EXPECT_TRUE(names.knows(u"abc"_s));
    EXPECT_EQ(names.nameOf(u"abc"_s, u"M A S"_s).firstName, u"Mary Ann"_s);
    EXPECT_EQ(names.nameOf(u"abc"_s, u"M A S"_s).lastName, u"Smith"_s);
    EXPECT_EQ(names.nameOf(u"other"_s, u" Tom & Jerry Amp "_s).firstName, u"Tom & Jerry Amp"_s);
    EXPECT_TRUE(names.nameOf(u"other"_s, u"Tom & Jerry Amp"_s).lastName.isEmpty());
}

TEST_F(FakeGatewaySessionTest, EmptyAnswersAndUnknownLeavesChangeNothing)
{
    TWMasterToolbarWindowController &controller = start();
    TWPollViewModel *pollModel = controller.pollingController()->model();
    pollModel->setVoteCount(7);
    int votesPosts = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(kUpdateVotesNotification),
        nullptr, [&](const Notification &) { ++votesPosts; });
    controller.answerEvent({});
    EXPECT_EQ(pollModel->voteCount(), 7);
    EXPECT_EQ(votesPosts, 0);

    controller.sessionLeaveEvent({ VantryID::randomVantryID() });
    EXPECT_TRUE(m_attendees.left.isEmpty());
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(FakeGatewaySessionTest, AnotherSessionsNewsDoesNotReachThisSessionsWindows)
{
    // A past session's model beside the live one (its results open from the history) posts the same
    // names; the live session's windows take only their own session's.
    TWMasterToolbarWindowController &controller = start();
    TWPollingSessionModel *own = controller.pollingSessionModel();
    TWPollingSessionModel other(
        PastSessionV3::pastSession(), nullptr, KeloCourse::course(), QString(), nullptr);
    TWPollViewModel *pollModel = controller.pollingController()->model();
    QLabel *counter = controller.masterToolbarView()->participantsCounter();
    const auto post = [](QObject *sender, const char *name, const QVariantMap &userInfo) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), sender, userInfo);
    };
    const auto votes = [](int count) {
        return QVariantMap { { QString::fromLatin1(kVotesKey),
            QVariant::fromValue(JsonDict::create({ { u"a"_s, count } })) } };
    };
    const QString attendees = QString::fromLatin1(kAttendeesCountKey);

    post(&other, kUpdateVotesNotification, votes(9));
    post(&other, kPollingSessionAttendeesCountDidUpdateNotification, { { attendees, 40 } });
    EXPECT_NE(pollModel->votes() ? pollModel->votes()->value(u"a"_s).toInt64() : 0, 9);
    EXPECT_NE(counter->text(), u"40"_s);

    post(own, kUpdateVotesNotification, votes(3));
    post(own, kPollingSessionAttendeesCountDidUpdateNotification, { { attendees, 4 } });
    ASSERT_TRUE(pollModel->votes());
    EXPECT_EQ(pollModel->votes()->value(u"a"_s).toInt64(), 3);
    EXPECT_EQ(counter->text(), u"4"_s);

    // Another poll window's question start is not this session's question.
    QObject otherPoll;
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    question->setIdentifier(VantryID::randomVantryID());
    post(&otherPoll, kOnPollingStartedNotification,
        { { QString::fromLatin1(kQuestionKey), QVariant::fromValue(question) } });
    EXPECT_TRUE(own->sortedQuestions().empty());
    post(pollModel, kOnPollingStartedNotification,
        { { QString::fromLatin1(kQuestionKey), QVariant::fromValue(question) } });
    EXPECT_EQ(own->sortedQuestions().size(), 1u);
}

TEST_F(FakeGatewaySessionTest, LateAnswersForAStoppedQuestionChangeNothing)
{
    TWMasterToolbarWindowController &controller = open();
    TWPollingSessionModel *session = controller.pollingSessionModel();
    TWPollViewModel *pollModel = controller.pollingController()->model();
    controller.pollingController()->setScreenshotProvider([](QScreen *) { return QByteArray(); });
    const QString secondId = u"6b1f3d2e-8c4a-4f7b-8d9e-1a2b3c4d5e6f"_s;
    const auto begin = [&](const QString &id, int number) {
        service().scriptSocket(u"PUT"_s, u"question/*"_s,
            FakeSocketReply::withStatus(201,
                json(uR"({"id":"%1","sessionId":"%2","questionType":1,"questionNumber":%3})"_s.arg(
                    id, sessionText(), QString::number(number)))));
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
        return waitUntil([&] { return pollModel->pollingActive(); });
    };
    const auto answers = [&](const QString &id, int count) {
        push(u"answer"_s,
            uR"({"questionId":"%1","count":%2,"questionAnswerBuckets":{"a":{"bucketLabel":"a","countValue":%2}},"userAnswers":[{"userId":"%3"}]})"_s
                .arg(id, QString::number(count), kAdaId));
    };
    // Pushes arrive in order: once this join is in, every push before it has been handled.
    int joins = 0;
    const auto handled = [&] {
        push(u"sessionJoin"_s, uR"([{"userId":"%1","name":"Ada"}])"_s.arg(kAdaId));
        ++joins;
        return waitUntil([&] { return m_attendees.joined.size() == joins; });
    };
    const auto countOfA = [&](std::size_t index) {
        return ResponsesAdapter(session->sortedQuestions().at(index), nullptr)
            .responses()
            ->value(u"a"_s)
            .toInt64();
    };

    ASSERT_TRUE(begin(kQuestionId, 1));
    answers(kQuestionId, 2);
    ASSERT_TRUE(waitUntil([&] { return pollModel->voteCount() == 2; }));
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
    ASSERT_TRUE(waitUntil([&] { return !pollModel->pollingActive(); }));

    answers(kQuestionId, 5);
    ASSERT_TRUE(handled());
    ASSERT_EQ(session->sortedQuestions().size(), 1u);
    EXPECT_EQ(countOfA(0), 2) << "the stopped question keeps its counts";
    EXPECT_EQ(pollModel->voteCount(), 2);

    ASSERT_TRUE(begin(secondId, 2));
    answers(kQuestionId, 6);
    ASSERT_TRUE(handled());
    EXPECT_EQ(countOfA(0), 2);
    EXPECT_EQ(pollModel->voteCount(), 0) << "the open question's count is not the stopped one's";
    EXPECT_EQ(pollModel->votes()->value(u"a"_s).toInt64(), 0);
    answers(secondId, 1);
    ASSERT_TRUE(waitUntil([&] { return pollModel->voteCount() == 1; }));
    EXPECT_EQ(countOfA(1), 1);
}

// Joins and answers pushed while the socket was closed never arrive: after every reconnect the session
// takes its participants and answer counts from what the service holds, each participant once.
TEST_F(FakeGatewaySessionTest, AReconnectLoadsTheParticipantsAndAnswersTheServiceHolds)
{
    TWMasterToolbarWindowController &controller = open();
    TWPollingSessionModel *session = controller.pollingSessionModel();
    TWPollViewModel *pollModel = controller.pollingController()->model();
    ASSERT_TRUE(beginQuestion(kQuestionId));
    push(u"sessionJoin"_s, uR"([{"userId":"%1","name":"Ada Lovelace"}])"_s.arg(kAdaId));
    ASSERT_TRUE(waitUntil([&] { return m_attendees.joined.size() == 1; }));

    const QString bobId = u"7c2d4e6f-8a9b-4c1d-9e2f-3a4b5c6d7e8f"_s;
    const QString gone = u"8d3e5f70-9b0c-4d2e-8f30-4b5c6d7e8f90"_s;
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        FakeReply::json(200,
            json(uR"({"session":{"id":"%1"},"participants":[)"
                 uR"({"userId":"%2","name":"Ada Lovelace","connected":true},)"
                 uR"({"userId":"%3","name":"Bob van der Berg","connected":true},)"
                 uR"({"userId":"%4","name":"Gone","connected":false}],)"
                 uR"("questions":[{"id":"%5","sessionId":"%1","questionType":1,"questionNumber":1,)"
                 uR"("questionAnswerBuckets":{"a":{"bucketLabel":"a","countValue":3},)"
                 uR"("b":{"bucketLabel":"b","countValue":2}}}]})"_s.arg(
                     sessionText(), kAdaId.toUpper(), bobId, gone, kQuestionId))));
    const int opens = service().socketRecords().opens.size();
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitUntil([&] { return m_attendees.joined.size() == 2; }));
    EXPECT_EQ(m_attendees.joined.at(1)->userId(), bobId);
    EXPECT_EQ(m_attendees.joined.at(1)->name(), u"Bob van der Berg"_s) << "whole, without a roster";
    EXPECT_GT(service().socketRecords().opens.size(), opens);
    EXPECT_EQ(session->activeAttendees().size(), 2);
    ASSERT_EQ(session->sortedQuestions().size(), 1u);
    const JsonDictPtr counts = ResponsesAdapter(session->sortedQuestions().front(), nullptr).responses();
    EXPECT_EQ(counts->value(u"a"_s).toInt64(), 3);
    EXPECT_EQ(counts->value(u"b"_s).toInt64(), 2);
    EXPECT_EQ(pollModel->voteCount(), 5);
    EXPECT_EQ(pollModel->votes()->value(u"a"_s).toInt64(), 3);

    // Every reconnect, not only the first: no one is listed twice.
    ASSERT_GE(service().dropSocketConnections(), 1);
    const auto sessionLoads = [&] {
        const QList<RecordedRequest> requests = service().requests();
        return std::count_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &request) {
            return request.method == u"GET"_s && request.path.startsWith(u"/vantry/v2/session/info/"_s);
        });
    };
    ASSERT_TRUE(waitUntil([&] { return sessionLoads() == 2; }));
    push(u"sessionJoin"_s, uR"([{"userId":"%1","name":"Ada Lovelace"}])"_s.arg(kAdaId));
    ASSERT_TRUE(waitUntil([&] { return m_attendees.joined.size() == 3; }));
    EXPECT_EQ(session->attendees().size(), 2);
}

// A target question's answers are points, counted in no bucket: the reload after a reconnect finds no bucket
// for it, and the poll window keeps the count the pushes gave it.
TEST_F(FakeGatewaySessionTest, AReloadKeepsATargetQuestionsCount)
{
    TWMasterToolbarWindowController &controller = open();
    TWPollViewModel *pollModel = controller.pollingController()->model();
    controller.pollingController()->setScreenshotProvider([](QScreen *) { return QByteArray(); });
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(201,
            json(uR"({"id":"%1","sessionId":"%2","questionType":5,"questionNumber":1})"_s.arg(
                kQuestionId, sessionText()))));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
    ASSERT_TRUE(waitUntil([&] { return pollModel->pollingActive(); }));
    push(u"answer"_s,
        uR"({"questionId":"%1","count":4,"userAnswers":[{"userId":"%2"}]})"_s.arg(kQuestionId, kAdaId));
    ASSERT_TRUE(waitUntil([&] { return pollModel->voteCount() == 4; }));

    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        FakeReply::json(200,
            json(uR"({"session":{"id":"%1"},"participants":[{"userId":"%2","name":"Ada","connected":true}],)"
                 uR"("questions":[{"id":"%3","sessionId":"%1","questionType":5,"questionNumber":1}]})"_s.arg(
                     sessionText(), kAdaId, kQuestionId))));
    const auto sessionLoads = [&] {
        const QList<RecordedRequest> requests = service().requests();
        return std::count_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &request) {
            return request.method == u"GET"_s && request.path.startsWith(u"/vantry/v2/session/info/"_s);
        });
    };
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitUntil([&] { return sessionLoads() == 1; }));
    // The reload's participants are taken in the same turn as the open question's count.
    ASSERT_TRUE(waitUntil([&] { return m_attendees.joined.size() == 1; }));
    EXPECT_TRUE(pollModel->pollingActive());
    EXPECT_EQ(pollModel->voteCount(), 4);
}

// The service's answer to the reload after a reconnect may be older than an answer pushed while it ran: no
// bucket goes back below what the newer push counted.
TEST_F(FakeGatewaySessionTest, AReloadOlderThanAPushLowersNoCount)
{
    TWMasterToolbarWindowController &controller = open();
    TWPollingSessionModel *session = controller.pollingSessionModel();
    ASSERT_TRUE(beginQuestion(kQuestionId));
    const auto sessionLoads = [&] {
        const QList<RecordedRequest> requests = service().requests();
        return std::count_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &request) {
            return request.method == u"GET"_s && request.path.startsWith(u"/vantry/v2/session/info/"_s);
        });
    };
    const auto loadsBefore = sessionLoads();
    // The reload's answer (a: 1) is taken before the push (a: 3) and arrives after it.
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        FakeReply::json(200,
            json(uR"({"session":{"id":"%1"},"participants":[],)"
                 uR"("questions":[{"id":"%2","sessionId":"%1","questionType":1,"questionNumber":1,)"
                 uR"("questionAnswerBuckets":{"a":{"bucketLabel":"a","countValue":1}}}]})"_s.arg(
                     sessionText(), kQuestionId)))
            .after(std::chrono::milliseconds(1500)));
    ASSERT_GE(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitUntil([&] { return sessionLoads() == loadsBefore + 1; }));
    push(u"answer"_s,
        uR"({"questionId":"%1","count":3,"questionAnswerBuckets":{"a":{"bucketLabel":"a","countValue":3}},"userAnswers":[{"userId":"%2"}]})"_s
            .arg(kQuestionId, kAdaId));
    ASSERT_TRUE(waitUntil([&] {
        return ResponsesAdapter(session->sortedQuestions().front(), nullptr)
                   .responses()
                   ->value(u"a"_s)
                   .toInt64()
            == 3;
    }));
    ASSERT_TRUE(waitUntil([&] { return session->networkActivityCount() == 0; }));
    const JsonDictPtr counts = ResponsesAdapter(session->sortedQuestions().front(), nullptr).responses();
    EXPECT_EQ(counts->value(u"a"_s).toInt64(), 3) << "the push's, newer than the reload";
}

// A Stop during an outage, from the reconnect panel or the remote, is the end of the voting at once: the
// station takes no vote after it, even when the question's end fails later; the question ends on the
// service once the connection is back, and the panel says it was stopped.
TEST_F(FakeGatewaySessionTest, AStopDuringAnOutageEndsTheVotingAtOnceAndTheQuestionWhenTheServiceAnswers)
{
    const QList<std::pair<const char *, std::function<void(TWMasterToolbarWindowController &)>>> presses = {
        { "the panel's button",
            [](TWMasterToolbarWindowController &controller) {
                QPushButton *stop = controller.reconnectingWindow()->stopQuestionButton();
                ASSERT_FALSE(stop->isHidden());
                stop->click();
            } },
        { "the remote's A",
            [](TWMasterToolbarWindowController &) { TWInstructorRemote::handleKeyCode(kRemoteKeyA); } },
    };
    for (const auto &[name, press] : presses) {
        SCOPED_TRACE(name);
        service().clearSocketRecords();
        m_gateway.clearCalls();
        m_started = 0;
        TWMasterToolbarWindowController &controller = open();
        TWPollViewModel *pollModel = controller.pollingController()->model();
        ASSERT_TRUE(beginQuestion(kQuestionId));
        m_gateway.clearCalls();

        controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
        ASSERT_NE(controller.reconnectingWindow(), nullptr);
        EXPECT_TRUE(controller.reconnectingWindow()->questionStateLabel()->isHidden());
        const auto pollStarts = [&] {
            return std::count_if(m_gateway.calls().cbegin(), m_gateway.calls().cend(),
                [](const QString &call) { return call.startsWith(u"pollStart"_s); });
        };
        press(controller);
        EXPECT_TRUE(m_gateway.calls().contains(u"pollStop"_s));
        EXPECT_FALSE(controller.reconnectingWindow()->questionStateLabel()->isHidden());
        EXPECT_TRUE(controller.reconnectingWindow()->stopQuestionButton()->isHidden());
        // A second press has nothing more to stop.
        TWInstructorRemote::handleKeyCode(kRemoteKeyA);
        settle(100ms);
        EXPECT_TRUE(messages(u"endQuestion"_s).isEmpty()) << "nothing is sent while the service is away";

        // Back: the end goes out; it fails, and the station still takes no vote for the question.
        const auto failedEnds = [&] {
            return std::count_if(
                m_alerts.alerts().cbegin(), m_alerts.alerts().cend(), [](const Alert &alert) {
                    return alert.messageText == QLatin1String(kFailedToEndQuestionMessage);
                });
        };
        const auto failedBefore = failedEnds();
        service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(500));
        controller.socketDidChangeState(VantrySocketState::Open, VantrySocketState::Reconnecting);
        ASSERT_TRUE(waitUntil([&] { return failedEnds() == failedBefore + 1; }));
        EXPECT_EQ(messages(u"endQuestion"_s).size(), 1);
        EXPECT_EQ(pollStarts(), 0);
        EXPECT_TRUE(pollModel->pollingActive());

        // The instructor's next Stop sends the end again; it goes through.
        service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
        ASSERT_TRUE(waitUntil([&] { return !pollModel->pollingActive(); }));
        EXPECT_EQ(messages(u"endQuestion"_s).size(), 2);
        m_controller.reset();
    }
}

TEST_F(FakeGatewaySessionTest, DontEndRestoresTheSession)
{
    TWMasterToolbarWindowController &controller = open();
    controller.masterToolbarView()->exitButton()->setState(1);
    controller.close();
    EXPECT_FALSE(controller.model()->isBlockingOverlayHidden());
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kNormalWindowLevel);
    EXPECT_FALSE(m_attendees.overlayHidden);
    ASSERT_NE(controller.alertWindowController(), nullptr);
    EXPECT_EQ(controller.alertWindowController()->defaultButton()->text(),
        QString::fromLatin1(kDontEndButtonTitle));
    EXPECT_EQ(m_levels.windowLevel(controller.alertWindowController()->window()), kStatusWindowLevel);

    controller.alertWindowController()->defaultButton()->click();
    EXPECT_TRUE(controller.model()->isBlockingOverlayHidden());
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kStatusWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(controller.pollingController()->window()), kStatusWindowLevel);
    EXPECT_TRUE(m_attendees.overlayHidden);
    EXPECT_DOUBLE_EQ(m_attendees.overlayAlpha, 0.7);
    EXPECT_EQ(controller.masterToolbarView()->exitButton()->state(), 0) << "the exit button stays off";
    settle(100ms);
    EXPECT_FALSE(controller.isCleanedUp());
    EXPECT_TRUE(messages(u"session"_s).isEmpty());
}

TEST_F(FakeGatewaySessionTest, AFailedEndAsksAgainAndNoStillCloses)
{
    TWMasterToolbarWindowController &controller = open();
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s,
        FakeSocketReply::withStatus(500, json(uR"({"error":{"desc":"busy"}})"_s)));
    m_alerts.answerWith(0); // Try Again
    m_alerts.answerWith(1); // No
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 2);
    for (const Alert &alert : m_alerts.alerts()) {
        EXPECT_EQ(alert.messageText, QString::fromLatin1(kTroubleClosingSessionMessage));
        EXPECT_EQ(alert.buttons, (QStringList { u"Try Again"_s, u"No"_s }));
    }
    EXPECT_EQ(messages(u"session"_s).size(), 2);
    EXPECT_EQ(m_gateway.calls(), QStringList { u"sessionStop"_s });
    EXPECT_FALSE(controller.pollingSessionModel()->isEndSessionRequestInProgress());
}

// The course settings form holds changes not saved as the instructor ends the session: asked first, Keep
// Editing keeps the session and the form; Discard ends both.
TEST_F(FakeGatewaySessionTest, EndingTheSessionAsksAboutTheCourseSettingsNotSaved)
{
    TWMasterToolbarWindowController &controller = open();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOpenSettingsWindowWasPressedNotification), controller.masterToolbarView());
    QWidget *form = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"CourseSettingsWindow"_s && widget->isVisible())
            form = widget;
    ASSERT_NE(form, nullptr);
    auto *name = new QLineEdit(form);
    TWUnsavedTextRegistry::guardForm(form);
    QTest::keyClicks(name, u"Physics"_s);
    ASSERT_TRUE(TWUnsavedTextRegistry::hasTypedText(form));

    m_alerts.answerWith(0); // Keep Editing
    pressEndSession();
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText,
        QString::fromUtf8(kUnsavedFormMessage).arg(form->windowTitle()));
    EXPECT_EQ(m_alerts.alerts().front().destructiveButton, 1) << "Return keeps the changes";
    settle(100ms);
    EXPECT_FALSE(controller.isCleanedUp());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(controller.model()->isBlockingOverlayHidden());
    EXPECT_TRUE(messages(u"session"_s).isEmpty()) << "no end was sent";

    endSessionDiscarding();
    EXPECT_EQ(m_alerts.alerts().size(), 2);
}

// Points a results window's field refuses as the instructor ends the session: asked first; Keep Editing keeps
// the session, its windows usable and the text; Discard ends it.
TEST_F(FakeGatewaySessionTest, EndingTheSessionAsksAboutPointsAResultsWindowRefuses)
{
    TWMasterToolbarWindowController &controller = open();
    controller.masterToolbarView()->resultsButton()->setState(1);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToggleResultsWindowWasPressedNotification), controller.masterToolbarView());
    const QList<TWResultsWindowController *> windows
        = controller.resultsCollectionController()->getResultsWindows();
    ASSERT_EQ(windows.size(), 1);
    QWidget *window = windows.first()->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A field as the window's points fields are: 5 to 10 taken, "3" typed and refused.
    auto *points = new QLineEdit(window);
    points->setValidator(new QIntValidator(5, 10, points));
    points->show();
    points->setFocus();
    QTest::keyClicks(points, u"3"_s);

    m_alerts.answerWith(0); // Keep Editing
    pressEndSession();
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().buttons,
        (QStringList {
            QString::fromUtf8(kRefusedEntryStayButton), QString::fromUtf8(kRefusedEntryLeaveButton) }));
    EXPECT_FALSE(controller.isCleanedUp());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(points->text(), u"3"_s);
    EXPECT_TRUE(windows.first()->model()->isBlockingOverlayHidden()) << "the window takes clicks again";
    EXPECT_TRUE(messages(u"session"_s).isEmpty()) << "no end was sent";

    endSessionDiscarding();
    EXPECT_EQ(m_alerts.alerts().size(), 2);
}

TEST_F(FakeGatewaySessionTest, AConnectionDropDuringTheEndRequestStillCloses)
{
    TWMasterToolbarWindowController &controller = open();
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::dropped());
    m_alerts.answerWith(1); // No
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    EXPECT_EQ(m_gateway.calls(), QStringList { u"sessionStop"_s });
    EXPECT_EQ(m_attendees.cleanups, 1);
    settle(200ms);
    EXPECT_NE(controller.socket()->state(), VantrySocketState::Open);
}

TEST_F(FakeGatewaySessionTest, OnlyTheApplicationDelegateMovesTheWindowLevels)
{
    TWMasterToolbarWindowController &controller = start();
    TWAppDelegate delegate(m_resolver);
    QObject other;
    const QString name = QString::fromLatin1(kWindowLevelsShouldChangeNotification);
    const QVariantMap normal { { u"level"_s, kNormalWindowLevel } };
    NotificationCenter::defaultCenter().post(name, &other, normal);
    NotificationCenter::defaultCenter().post(name, &delegate);
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kStatusWindowLevel);
    NotificationCenter::defaultCenter().post(name, &delegate, normal);
    EXPECT_EQ(m_levels.windowLevel(controller.window()), kNormalWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(controller.pollingController()->window()), kNormalWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(m_attendees.window()), kNormalWindowLevel);
}

TEST_F(FakeGatewaySessionTest, TheResultsButtonShowsAndHidesTheResultsWindows)
{
    TWMasterToolbarWindowController &controller = start();
    TWResultsWindowsCollectionController *results = controller.resultsCollectionController();
    TWToolbarButtons *button = controller.masterToolbarView()->resultsButton();
    const QString name = QString::fromLatin1(kToggleResultsWindowWasPressedNotification);
    // The remote, with no question yet: nothing changes.
    NotificationCenter::defaultCenter().post(name);
    EXPECT_EQ(button->state(), 0);
    EXPECT_FALSE(results->windowsAreVisible());

    button->setState(1);
    NotificationCenter::defaultCenter().post(name, controller.masterToolbarView());
    ASSERT_TRUE(results->windowsAreVisible());
    ASSERT_EQ(results->getResultsWindows().size(), 1);
    QWidget *window = results->getResultsWindows().first()->window();
    EXPECT_EQ(m_levels.windowLevel(window), kStatusWindowLevel);
    controller.setWindowLevels(kNormalWindowLevel);
    EXPECT_EQ(m_levels.windowLevel(window), kNormalWindowLevel);

    button->setState(0);
    NotificationCenter::defaultCenter().post(name, controller.masterToolbarView());
    EXPECT_FALSE(results->windowsAreVisible());
    controller.cleanup();
    EXPECT_TRUE(results->getResultsWindows().isEmpty()) << "the session's end closes them";
}

TEST_F(FakeGatewaySessionTest, ShowingTheResultsMovesTheToolbarAndThePollWindowOffThem)
{
    TWMasterToolbarWindowController &controller = start();
    QWidget *panel = controller.window();
    const QRect usable = panel->screen()->availableGeometry();
    TWResultsWindowsCollectionController *results = controller.resultsCollectionController();
    TWToolbarButtons *button = controller.masterToolbarView()->resultsButton();
    const QString name = QString::fromLatin1(kToggleResultsWindowWasPressedNotification);
    const auto toggleResults = [&](int state) {
        button->setState(state);
        NotificationCenter::defaultCenter().post(name, controller.masterToolbarView());
    };
    toggleResults(1);
    ASSERT_EQ(results->getResultsWindows().size(), 1);
    toggleResults(0);
    // A results window in the middle of the screen, with the toolbar and the poll window on it.
    QWidget *window = results->getResultsWindows().first()->window();
    window->setGeometry(QRect(usable.center() - QPoint(150, 120), QSize(300, 240)));
    panel->setGeometry(QRect(usable.center() - QPoint(40, 60), panel->size()));
    panel->show();
    controller.openPollWindow();
    QWidget *pollWindow = controller.pollingController()->window();
    ASSERT_TRUE(pollWindow->isVisible());
    pollWindow->move(window->frameGeometry().topLeft() + QPoint(10, 10));

    toggleResults(1);
    ASSERT_TRUE(window->isVisible());
    const QRect shown = window->frameGeometry();
    EXPECT_FALSE(panel->frameGeometry().intersects(shown)) << "the toolbar beside the results";
    EXPECT_FALSE(
        QRect(pollWindow->frameGeometry().topLeft(), QSize(kPollWindowOpenWidth, pollWindow->height()))
            .intersects(shown))
        << "the results not over the poll window";
    EXPECT_FALSE(pollWindow->frameGeometry().intersects(panel->frameGeometry()));
    EXPECT_TRUE(usable.contains(panel->frameGeometry()));
    controller.cleanup();
}

// The window manager stacks a window it maps above the others of its layer: the toolbar raises itself once
// the results window or the poll window is on the screen, not only when asking for them.
TEST_F(FakeGatewaySessionTest, TheToolbarRaisesItselfOnceTheWindowsItOpensAreOnTheScreen)
{
    TWMasterToolbarWindowController &controller = start();
    QWidget *panel = controller.window();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    int raises = 0;
    EventSpy spy(panel, QEvent::ZOrderChange, [&raises] { ++raises; });
    TWToolbarButtons *button = controller.masterToolbarView()->resultsButton();
    button->setState(1);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToggleResultsWindowWasPressedNotification), controller.masterToolbarView());
    QWidget *results = controller.resultsCollectionController()->getResultsWindows().first()->window();
    ASSERT_TRUE(results->isVisible());
    ASSERT_FALSE(results->windowHandle()->isExposed());
    raises = 0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(results));
    EXPECT_GE(raises, 1) << "the toolbar above the results window";

    controller.openPollWindow();
    QWidget *pollWindow = controller.pollingController()->window();
    ASSERT_TRUE(pollWindow->isVisible());
    raises = 0;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pollWindow));
    EXPECT_GE(raises, 1) << "the toolbar above the poll window";
    controller.cleanup();
}

TEST_F(FakeGatewaySessionTest, CollapsingKeepsThePanelsTopRightCorner)
{
    TWMasterToolbarWindowController &controller = start();
    QWidget *panel = controller.window();
    panel->setGeometry(100, 200, TWMasterToolbarView::getExpandedToolbarWidth(), panel->height());
    const QRect expanded = panel->geometry();
    controller.collapse();
    EXPECT_TRUE(controller.model()->toolbarIsCollapsed());
    EXPECT_EQ(panel->geometry(),
        QRect(expanded.right() + 1 - 30, 200, 30, controller.masterToolbarView()->getCollapsedHeight()));
    EXPECT_FALSE(controller.masterToolbarView()->expandedToolbarView()->isVisibleTo(panel));
    controller.expand();
    EXPECT_EQ(panel->geometry(),
        QRect(expanded.topLeft(),
            QSize(expanded.width(), controller.masterToolbarView()->getExpandedHeight())));
}

// The settings button opens one course settings window, however often it is pressed.
TEST_F(FakeGatewaySessionTest, TheSettingsButtonOpensOneCourseSettingsWindow)
{
    TWMasterToolbarWindowController &controller = start();
    const QString name = QString::fromLatin1(kOpenSettingsWindowWasPressedNotification);
    const auto shown = [] {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            count += widget->objectName() == u"CourseSettingsWindow"_s && widget->isVisible();
        return count;
    };
    NotificationCenter::defaultCenter().post(name, controller.masterToolbarView());
    NotificationCenter::defaultCenter().post(name, controller.masterToolbarView());
    EXPECT_EQ(shown(), 1);
    controller.cleanup();
}

// The connection goes with the end request, so the service may have ended the session: it is asked. Ended,
// the session closes; still running, its end goes again (ending twice changes nothing); a service that will
// not say leaves the choice to the instructor ("trouble closing"). A guess is never told as a failure.
TEST_F(FakeGatewaySessionTest, AnEndLostWithTheConnectionIsLearnedAndSentAgainWhileTheSessionRuns)
{
    enum class There { Ended, Runs, WillNotSay };
    for (const There there : { There::Ended, There::Runs, There::WillNotSay }) {
        SCOPED_TRACE(int(there));
        service().clearSocketRecords();
        m_started = 0;
        const qsizetype alertsBefore = m_alerts.alerts().size();
        open();
        if (there == There::WillNotSay)
            service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s, FakeReply::json(404, "{}"));
        else
            service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
                FakeReply::json(200,
                    json(uR"({"session":{"id":"%1"%2},"participants":[],"questions":[]})"_s.arg(sessionText(),
                        there == There::Ended ? u",\"endDate\":1765700000000"_s : QString()))));
        service().scriptSocket(
            u"PUT"_s, u"session/end/*"_s, { FakeSocketReply::dropped(), FakeSocketReply::withStatus(200) });
        if (there == There::WillNotSay)
            m_alerts.answerWith(1); // No
        pressEndSession();
        ASSERT_TRUE(waitUntil([&] { return isClosed(); }, 20000ms));
        QStringList told;
        for (const Alert &alert : m_alerts.alerts().mid(alertsBefore))
            told.append(alert.messageText);
        EXPECT_EQ(told,
            there == There::WillNotSay ? QStringList { QString::fromLatin1(kTroubleClosingSessionMessage) }
                                       : QStringList());
        EXPECT_EQ(messages(u"session"_s).size(), there == There::Runs ? 2 : 1);
        m_controller.reset();
    }
}

// An alert of the session (here the poll window's "Failed to end question") opens above the session's
// windows, which are kept on top: below them its text would be hidden and only its button in sight.
TEST_F(FakeGatewaySessionTest, TheSessionsAlertsOpenAboveItsWindowsWithTheirText)
{
    TWMasterToolbarWindowController &controller = open();
    controller.window()->show();
    controller.openPollWindow();
    ASSERT_GT(m_levels.windowLevel(controller.window()), kNormalWindowLevel);
    ASSERT_TRUE(beginQuestion(kQuestionId));
    TWAlertPresenter presenter;
    const ScopedCurrent<AlertPresenter> realAlerts(&presenter);
    QString shownText;
    int shownLevel = -1;
    presenter.setShownHandler([&](QDialog *alert) {
        if (const auto *title = alert->findChild<QLabel *>(u"titleLabel"_s))
            shownText = title->text();
        shownLevel = m_levels.windowLevel(alert);
        alert->findChild<QPushButton *>(u"defaultButton"_s)->click();
    });
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s,
        FakeSocketReply::withStatus(500, json(uR"({"error":{"desc":"busy"}})"_s)));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
    ASSERT_TRUE(waitUntil([&] { return shownLevel >= 0; }));
    EXPECT_EQ(shownText, QString::fromLatin1(kFailedToEndQuestionMessage));
    EXPECT_GE(shownLevel, m_levels.windowLevel(controller.window()));
    EXPECT_GE(shownLevel, m_levels.windowLevel(controller.pollingController()->window()));
}

// A question whose end is on its way when the connection drops takes no more votes either: the reconnect
// panel says it was stopped, and offers no Stop that would have nothing left to stop.
TEST_F(FakeGatewaySessionTest, AQuestionWhoseEndIsOnItsWayShowsAsStoppedBehindTheReconnectPanel)
{
    TWMasterToolbarWindowController &controller = open();
    ASSERT_TRUE(beginQuestion(kQuestionId));
    // The service takes the end and does not answer it yet.
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::none());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
    ASSERT_TRUE(waitUntil([&] { return !messages(u"endQuestion"_s).isEmpty(); }));
    ASSERT_TRUE(controller.pollingController()->isEnding());
    ASSERT_FALSE(controller.pollingController()->isStopWaitingForService());

    controller.socketDidChangeState(VantrySocketState::Reconnecting, VantrySocketState::Open);
    ASSERT_NE(controller.reconnectingWindow(), nullptr);
    EXPECT_FALSE(controller.reconnectingWindow()->questionStateLabel()->isHidden());
    EXPECT_TRUE(controller.reconnectingWindow()->stopQuestionButton()->isHidden());
    controller.cleanup();
}

// The session's end tells the station's votes the service did not store under their questions, as each
// question's own end tells its own.
TEST_F(FakeGatewaySessionTest, TheSessionsEndTellsItsLostVotesUnderTheirQuestions)
{
    open();
    ASSERT_TRUE(beginQuestion(kQuestionId, 2));
    const QString questionId = VantryID::identifierFromString(kQuestionId)->description();
    m_gateway.setVoteCounts(sessionText(), questionId, { 0, 0, 3, 0 });
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().first().messageText, u"3 clicker votes were not counted."_s);
    EXPECT_TRUE(m_alerts.alerts().first().informativeText.startsWith(u"They were cast for question 2."_s))
        << qPrintable(m_alerts.alerts().first().informativeText);
}

// A live session is written down while it runs, with the question it has open, so that an end the program
// does not choose leaves it to the next start; the service's confirmed end takes it away.
TEST_F(FakeGatewaySessionTest, TheLiveSessionIsWrittenDownWhileItRunsAndGoesWithItsConfirmedEnd)
{
    TWMasterToolbarWindowController &controller = open();
    controller.sessionEvent(controller.socket()->sessionId());
    ASSERT_TRUE(beginQuestion(kQuestionId, 1));
    KeptStationVotes::finishWrites();
    const QString path = m_kept.livePathOf(sessionText());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "not written down while it runs";
    const auto record = KeptStationVotes::fromBytes(file.readAll());
    file.close();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->live);
    EXPECT_EQ(record->userId, KeptStationVotes::signedInUserId(m_resolver));
    EXPECT_EQ(record->questionId, VantryID::identifierFromString(kQuestionId)->description());
    EXPECT_EQ(record->server, u"127.0.0.1:%1"_s.arg(service().port()));

    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(path)) << "ended on the service: nothing for a next start";
}

// An end the service refused, let go with No, leaves the session open on the service: it stays written down
// (and its journal with it) for the next start to end.
TEST_F(FakeGatewaySessionTest, ASessionLetGoAfterARefusedEndStaysWrittenDown)
{
    TWMasterToolbarWindowController &controller = open();
    controller.sessionEvent(controller.socket()->sessionId());
    ASSERT_TRUE(beginQuestion(kQuestionId, 1));
    KeptStationVotes::finishWrites();
    const QString path = m_kept.livePathOf(sessionText());
    ASSERT_TRUE(QFile::exists(path));

    service().scriptSocket(u"PUT"_s, u"session/end/*"_s,
        FakeSocketReply::withStatus(500, json(uR"({"error":{"desc":"busy"}})"_s)));
    m_alerts.answerWith(1); // No
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    KeptStationVotes::finishWrites();
    EXPECT_TRUE(QFile::exists(path)) << "still open on the service";
}

// End Now at a question's end gives its held votes up: the session's end neither waits for them nor asks
// about them again.
TEST_F(FakeGatewaySessionTest, VotesGivenUpWithEndNowAtAQuestionsEndAreNotAskedAboutAgain)
{
    TWMasterToolbarWindowController &controller = open();
    ASSERT_TRUE(beginQuestion(kQuestionId));
    const QString questionId = VantryID::identifierFromString(kQuestionId)->description();
    m_gateway.setPendingVotes(4);
    m_gateway.setVoteCounts(sessionText(), questionId, { 4, 0, 0, 0 });
    const auto askedAboutHeldVotes = [&] {
        return std::count_if(m_alerts.alerts().cbegin(), m_alerts.alerts().cend(), [](const Alert &alert) {
            return alert.messageText == QString::fromLatin1(StationVotes::kVotesHeldMessage).arg(4);
        });
    };
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    m_alerts.answerWith(1); // End Now
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
    ASSERT_TRUE(waitUntil([&] { return !controller.pollingController()->model()->pollingActive(); },
        StationVotes::kDeliveryWait + 10s));
    ASSERT_EQ(askedAboutHeldVotes(), 1);

    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    pressEndSession();
    ASSERT_TRUE(waitUntil(
        [&] { return isClosed() || askedAboutHeldVotes() > 1; }, StationVotes::kDeliveryWait + 10s));
    EXPECT_EQ(askedAboutHeldVotes(), 1) << "asked again about the votes given up";
    EXPECT_TRUE(isClosed());
    EXPECT_EQ(messages(u"session"_s).size(), 1);
    // No follower of the votes goes on to ask the gateway once the test is over.
    m_gateway.setPendingVotes(0);
    m_gateway.setVoteCounts(sessionText(), questionId, {});
    EXPECT_TRUE(waitUntil([] { return !StationVotes::isFollowingHeldVotes(); }));
}

// The connection drops with the session's end and the service refuses the socket's own reopen: the end
// stands, so the socket is asked to open again until it does, and the end goes then; the toolbar does not
// stay greyed with the session open on the service.
TEST_F(FakeGatewaySessionTest, AnEndUnderWayOutlastsARefusedReopen)
{
    TWMasterToolbarWindowController &controller = open();
    controller.setReconnectRetryDelay(50ms);
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
        FakeReply::json(
            200, json(uR"({"session":{"id":"%1"},"participants":[],"questions":[]})"_s.arg(sessionText()))));
    service().scriptSocket(
        u"PUT"_s, u"session/end/*"_s, { FakeSocketReply::dropped(), FakeSocketReply::withStatus(200) });
    service().scriptSocketOpen({ FakeSocketOpen::refused(503), FakeSocketOpen::accept() });
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }, 20s));
    EXPECT_EQ(messages(u"session"_s).size(), 2);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// Once the instructor's End Session is under way the session ends whatever the service answers: the end of
// the question stopped just before it, refused, does not open the station to votes again.
TEST_F(FakeGatewaySessionTest, ARefusedQuestionEndDuringTheSessionsEndReopensNoVoting)
{
    open();
    ASSERT_TRUE(beginQuestion(kQuestionId));
    m_gateway.clearCalls();
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(500));
    service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
    // Both go out before either is answered.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
    pressEndSession();
    ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    ASSERT_EQ(messages(u"endQuestion"_s).size(), 1);
    ASSERT_FALSE(m_alerts.alerts().isEmpty());
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kFailedToEndQuestionMessage))
        << "the refusal came";
    EXPECT_TRUE(m_gateway.calls().filter(u"pollStart"_s).isEmpty())
        << m_gateway.calls().join(u'|').toStdString();
}
