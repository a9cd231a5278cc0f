/*
 * Runs a real quizzing toolbar controller on top of the socket test base, with its surroundings
 * replaced by doubles that a test can read. start() builds the controller and listens to its
 * posts; open() goes on to initialize it, waits for the started post and only then hands over the
 * attendees window. After that, news reaches the controller through the service with push() or
 * directly with joinAs(), and results are read from the doubles and m_posts. TearDown lets
 * outstanding requests finish and cleans up the controller while the doubles are still in place.
 */
#pragma once
// The live quizzing toolbar's test fixture: a signed-in resolver against the fake service's quizadmin
// socket, a recording gateway, scripted alerts and window levels, and the dashboard's attendees window as a
// recording stand-in.
#include "../../realtime/RealtimeTestSupport.h"
#include "CredentialedApi.h"
#include "TelemetryTestSupport.h"

#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"

#include "doubles/FakeGatewayPort.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "live/station/KeptStationVotes.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

const QString kCourseId = u"3f2a1b0c-4d5e-4f60-8a7b-9c0d1e2f3a4b"_s;

// Pads the number to twelve decimal digits, so userId(7) ends in 000000000007 and each
// non-negative i gives its own well-formed id.
inline QString userId(int i)
{
    return u"4B2A0C11-0000-4000-8000-%1"_s.arg(i, 12, 10, QLatin1Char('0'));
}

// What the session tells the dashboard's attendees window.
class RecordingAttendees : public LiveAttendeesWindow {
public:
    QWidget *window() const override { return m_window.get(); }
    void updateIsWindowVisible(bool visible) override { visibleNow = visible; }
    bool getIsWindowVisible() const override { return visibleNow; }
    void updateIsAttendanceSessionActiveState(bool active, const QString &) override { attendance = active; }
    bool getIsAttendanceSessionActive() const override { return attendance; }
    void refreshTable() override { ++refreshes; }
    void cleanupQuizzingSessionState() override { ++cleanups; }
    void updateIsBlockingOverlayHidden(bool hidden) override { overlayHidden = hidden; }
    void updateBlockingOverlayAlpha(double alpha) override { overlayAlpha = alpha; }
    bool visibleNow = false;
    bool attendance = false;
    int refreshes = 0;
    int cleanups = 0;
    bool overlayHidden = true;
    double overlayAlpha = 0.0;

private:
    // A real widget, so a QApplication has to exist before this object is made; callers of
    // window() only borrow it.
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
};

class QuizzingToolbarTest : public SessionSocketTest {
protected:
    void SetUp() override
    {
        SessionSocketTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, VantryID::randomVantryID().description(), QDir(m_dir.path()));
        // The gateway is set as a raw pointer to a member, so TearDown has to clear it before the
        // fixture dies.
        GatewayPort::setCurrent(&m_gateway);
        // start() draws a random session id, so the path ends in a wildcard.
        service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s,
            FakeReply::json(
                200, R"({"session":{"sessionName":"Quiz 1","questionCount":10},"questions":[]})"));
    }

    void TearDown() override
    {
        // A reconnect loads the session again; a test ends once such loads are done, never with one in
        // flight (its reply would outlive the session).
        if (m_controller && m_controller->model())
            waitUntil([this] { return m_controller->model()->networkRequestCount() == 0; });
        // Stays null in a test that never called start().
        if (m_controller)
            m_controller->cleanup();
        m_controller.reset();
        // Nor with a left session's end on its way: its reply would outlive the test.
        waitUntil([this] { return !m_kept.isEndingAny(); });
        GatewayPort::setCurrent(nullptr);
    }

    TWQuizzingSessionWindowController &start(int questions = 10)
    {
        QuizzingSessionWindowArguments arguments;
        arguments.quiz = KeloQuizV1::quiz();
        // Changes only the quiz handed in; the scripted session info says 10 whatever is passed
        // here.
        arguments.quiz->setNumberOfQuestions(questions);
        arguments.courseDictionary = JsonDict::create({ { u"id"_s, kCourseId },
            { u"settings"_s,
                JsonDict::create(
                    { { u"baseFrequencyCode1"_s, u"B"_s }, { u"baseFrequencyCode2"_s, u"D"_s } }) } });
        arguments.course = KeloCourse::setupCourseFromDictionary(JsonValue(arguments.courseDictionary));
        arguments.sessionId = VantryID::randomVantryID();
        m_controller = std::make_unique<TWQuizzingSessionWindowController>(arguments, m_resolver);
        // Observed before initialize() can run, so that no early post is missed.
        for (const char *name : { kQuizzingSessionStartedNotification, kQuizzingSessionErrorNotification,
                 kQuizzingSessionReconnectDidFailNotification })
            NotificationCenter::defaultCenter().addObserver(m_controller.get(), QString::fromLatin1(name),
                m_controller.get(), [this, name](const Notification &n) {
                    // The name and the error text are joined by a space, so a post without an
                    // error ends in that space, which is why open() looks for
                    // "quizzingSessionStarted " with one.
                    m_posts.append(QString::fromLatin1(name) + u' '
                        + n.userInfo.value(QString::fromLatin1(kQuizzingSessionErrorKey)).toString());
                });
        return *m_controller;
    }

    TWQuizzingSessionWindowController &open(int questions = 10)
    {
        TWQuizzingSessionWindowController &controller = start(questions);
        controller.initialize();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return m_posts.contains(u"quizzingSessionStarted "_s); }));
        controller.updateAttendeesWindowController(&m_attendees);
        return controller;
    }

    QString sessionText() const { return m_controller->socket()->sessionId().description(); }

    void push(const QString &resource, const QString &body)
    {
        // A failed ASSERT leaves only this helper; the test body runs on.
        ASSERT_EQ(service().pushSocketEvents({ FakeSocketEvent::push({ resource }, body.toUtf8()) }), 1);
    }

    // The socket's news of one student joining.
    static void joinAs(
        TWQuizzingSessionWindowController &controller, const VantryID &user, const QString &name)
    {
        // The event goes straight to the controller, past the service and the socket.
        auto event = std::make_shared<ParticipantJoinEvent>();
        event->setUserId(user);
        event->setName(name);
        controller.sessionJoinedEvent({ event });
    }

    int gatewayCalls(const QString &prefix) const
    {
        return int(std::count_if(m_gateway.calls().begin(), m_gateway.calls().end(),
            [&](const QString &call) { return call.startsWith(prefix); }));
    }

    // Members are built in this order and destroyed in reverse: the folder comes first because the
    // cache path and the kept votes lie in it, and both environment variables are set before the
    // resolver is built.
    QTemporaryDir m_dir;
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(u"cache"_s)) };
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    TWDependencyResolver m_resolver;
    // Sessions left during an outage are written down here, not in the user's data folder.
    KeptStationVotes m_kept { m_dir.filePath(u"kept"_s) };
    // Each ScopedCurrent follows the double it points to, so it is undone before that double is
    // destroyed.
    ScopedCurrent<KeptStationVotes> m_keptInPlace { &m_kept };
    FakeGatewayPort m_gateway;
    RecordingAttendees m_attendees;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_levelsInPlace { &m_levels };
    std::unique_ptr<TWQuizzingSessionWindowController> m_controller;
    // Nothing here clears the list, so a test that waits for a second post of the same name has to
    // count or clear first.
    QStringList m_posts;
};
