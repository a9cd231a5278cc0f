/*
 * Puts a toolbar controller for a live session between a fake service and test doubles. SetUp
 * signs the resolver in and builds the course. start() then makes the controller and hands it the
 * recording attendees window, while open() also initializes it and waits for the session-started
 * post. From there a test drives the session with push(), beginQuestion() and the end helpers, and
 * reads the effects from the doubles. Most effects arrive through the event loop, so they are
 * awaited with waitUntil. TearDown lets running loads and session ends finish before the test's
 * members go.
 */
#pragma once
// A live session's controller over the fake service's session socket, with the dashboard's attendees window
// recorded, the alerts scripted and the window levels recorded: the fixture of the session's controller
// tests.
#include "../../realtime/RealtimeTestSupport.h"
#include "CredentialedApi.h"
#include "TelemetryTestSupport.h"

#include "session/TWPollingSessionModel.h"
#include "session/attendees/AttendeesWindow.h"
#include "session/poll/TWPollViewModel.h"
#include "session/poll/TWPollWindowController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"
#include "widgets/TWAlertWindowController.h"

#include "doubles/FakeGatewayPort.h"
#include "doubles/PlainCourseSettingsWindow.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "live/station/KeptStationVotes.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"

#include <QTemporaryDir>
#include <QWidget>

namespace {

using namespace Qt::Literals::StringLiterals;

const QString kCourseId = u"3f2a1b0c-4d5e-4f60-8a7b-9c0d1e2f3a4b"_s;
const QString kQuestionId = u"5a0e2c1d-7b3f-4e6a-9c8d-0f1e2d3c4b5a"_s;
// Lower case on purpose: the reconnect test sends the same id in upper case and still expects one
// participant.
const QString kAdaId = u"0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9"_s;
// The first six digits are the bytes 0x12, 0x34 and 0x56 that the station test's key presses
// carry; the last two equal their XOR, 12 ^ 34 ^ 56 = 70 in hex.
const QString kRemote = u"12345670"_s;

// What the session tells the dashboard's attendees window.
class RecordingAttendeesWindow : public AttendeesWindow {
public:
    // A real widget, so that the controller can set a window level on it and a test can read that
    // level back.
    QWidget *window() const override { return m_window.get(); }
    void setupUIState() override { }
    void updateIsWindowVisible(bool visible) override { isVisible = visible; }
    bool getIsWindowVisible() const override { return isVisible; }
    void updateCourseId(const QString &) override { }
    void updateIsAttendanceSessionActiveState(bool active, const QString &) override
    {
        attendanceActive = active;
    }
    bool getIsAttendanceSessionActive() const override { return attendanceActive; }
    void updatePollingSessionModel(TWPollingSessionModel *) override { }
    void checkAttendanceStatus() override { }
    void cleanupAttendanceSessionAttendees() override { }
    void cleanup() override { }
    void updateAfterPollingSessionAttendeeDidJoin(const TWPollingSessionAttendeeAdapterPtr &attendee) override
    {
        // Appends on each announcement, so someone who joins again is listed again; the size
        // counts joins, not people.
        joined.append(attendee);
    }
    void updateAfterPollingSessionAttendeesDidLeave(
        const QList<TWPollingSessionAttendeeAdapterPtr> &l) override
    {
        left.append(l);
    }
    void updateIsBlockingOverlayHidden(bool hidden) override { overlayHidden = hidden; }
    void updateBlockingOverlayAlpha(double alpha) override { overlayAlpha = alpha; }
    // The one clean-up that is counted; cleanup() above leaves the counter alone. Tests expect 1
    // after a session has ended.
    void cleanupPollingSessionState() override { ++cleanups; }

    bool isVisible = false;
    bool attendanceActive = false;
    QList<TWPollingSessionAttendeeAdapterPtr> joined;
    QList<TWPollingSessionAttendeeAdapterPtr> left;
    bool overlayHidden = true;
    // Starts outside the range of an opacity, so a value set by the session can be told from none
    // set.
    double overlayAlpha = -1;
    int cleanups = 0;

private:
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
};

QByteArray json(const QString &text)
{
    return text.toUtf8();
}

// Base of the controller tests; it leaves the choice of gateway port to the derived fixtures,
// which set theirs after this SetUp has run.
class LiveSessionTest : public SessionSocketTest {
protected:
    void SetUp() override
    {
        SessionSocketTest::SetUp();
        // A failure here skips the test body but not TearDown, which therefore has to cope with a
        // null m_controller.
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, VantryID::randomVantryID().description(), QDir(m_dir.path()));
        // The two frequency codes reach the station joined as "CD". Of the score settings just
        // pointsResponding is given, so that a test can see the others keep their defaults.
        m_course = JsonDict::create({ { u"id"_s, kCourseId }, { u"name"_s, u"Physics"_s },
            { u"settings"_s,
                JsonDict::create({ { u"baseFrequencyCode1"_s, u"C"_s }, { u"baseFrequencyCode2"_s, u"D"_s },
                    { u"pollingTimerType"_s, u"UP"_s } }) },
            { u"scoreSettings"_s, JsonDict::create({ { u"pointsResponding"_s, 2 } }) } });
    }

    void TearDown() override
    {
        // A reconnect loads the session again; a test ends once such loads are done, never with one in
        // flight (its reply would outlive the controller).
        if (m_controller && m_controller->pollingSessionModel())
            waitUntil([this] { return m_controller->pollingSessionModel()->networkActivityCount() == 0; });
        // Goes while the gateway port and the doubles are still in place: a controller let go
        // without an end still sends sessionStop.
        m_controller.reset();
        // Nor with a left session's end on its way: its reply would outlive the test.
        waitUntil([this] { return !m_kept.isEndingAny(); });
        // Done here for the derived fixtures too: their port is a member that dies after TearDown,
        // and the global pointer must not outlast it.
        GatewayPort::setCurrent(nullptr);
    }

    // Builds the controller without connecting it. A second call would build the new controller
    // before the old one is destroyed, so tests that start twice reset m_controller first.
    TWMasterToolbarWindowController &start(const QString &remote = kRemote)
    {
        m_controller = std::make_unique<TWMasterToolbarWindowController>(m_course, remote, m_resolver);
        m_controller->setCourseSettingsWindowFactory(PlainCourseSettingsWindow::factory());
        // Registered before initialize() can run, so the start cannot be missed, and limited to
        // this controller as sender.
        NotificationCenter::defaultCenter().addObserver(m_controller.get(),
            QString::fromLatin1(kMasterToolbarSessionStartedNotification), m_controller.get(),
            [this](const Notification &) { ++m_started; });
        m_controller->updateAttendeesWindowController(&m_attendees);
        return *m_controller;
    }

    // Started and open.
    TWMasterToolbarWindowController &open(const QString &remote = kRemote)
    {
        TWMasterToolbarWindowController &controller = start(remote);
        controller.initialize();
        // Waits for exactly 1, so a test that opens a second session sets m_started back to 0
        // first. EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return m_started == 1; }));
        return controller;
    }

    QString sessionText() const { return m_controller->socket()->sessionId().description(); }

    // Returns before the controller has handled the event; callers wait for its effect. A failed
    // ASSERT leaves this helper, not the calling test.
    void push(const QString &resource, const QString &body)
    {
        ASSERT_EQ(service().pushSocketEvents({ FakeSocketEvent::push({ resource }, json(body)) }), 1);
    }

    bool isClosed() const { return m_controller->isCleanedUp() && !m_controller->window()->isVisible(); }

    // Starts a question through the toolbar's command, the service accepting it with the id; true once the
    // poll window runs it. Screenshots are left out.
    bool beginQuestion(const QString &id, int number = 1)
    {
        m_controller->pollingController()->setScreenshotProvider([](QScreen *) { return QByteArray(); });
        // Scripted before the toggle is posted, so that the reply is ready when the request comes.
        service().scriptSocket(u"PUT"_s, u"question/*"_s,
            FakeSocketReply::withStatus(201,
                json(uR"({"id":"%1","sessionId":"%2","questionType":1,"questionNumber":%3})"_s.arg(
                    id, sessionText(), QString::number(number)))));
        // The same notification stops a running question, so none may be running when this is
        // called.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingToggleNotification));
        return waitUntil([&] { return m_controller->pollingController()->model()->pollingActive(); });
    }

    void pressEndSession()
    {
        m_controller->close();
        ASSERT_NE(m_controller->alertWindowController(), nullptr);
        // The alternate button ends the session; the default one is Don't End. Alerts raised on
        // the way take their answers from m_alerts, so queue those before calling.
        m_controller->alertWindowController()->alternateButton()->click();
    }

    // End Session, with Discard the answer to the question about what the session's windows hold; the service
    // takes the end.
    void endSessionDiscarding()
    {
        service().scriptSocket(u"PUT"_s, u"session/end/*"_s, FakeSocketReply::withStatus(200));
        m_alerts.answerWith(1);
        pressEndSession();
        ASSERT_TRUE(waitUntil([&] { return isClosed(); }));
    }

    // Declared first because the cache path and m_kept below are built from it; being destroyed
    // last, the folder outlives them.
    QTemporaryDir m_dir;
    // The environment is changed before m_resolver is constructed, which is why these two stand
    // above it.
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(u"cache"_s)) };
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    TWDependencyResolver m_resolver;
    JsonDictPtr m_course;
    // Sessions left during an outage are written down here, not in the user's data folder.
    KeptStationVotes m_kept { m_dir.filePath(u"kept"_s) };
    // Each ScopedCurrent follows the object it puts in place, so it is destroyed before that
    // object.
    ScopedCurrent<KeptStationVotes> m_keptInPlace { &m_kept };
    RecordingAttendeesWindow m_attendees;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_levelsInPlace { &m_levels };
    // Declared after the doubles it works with, so that it would go before them even without the
    // reset in TearDown.
    std::unique_ptr<TWMasterToolbarWindowController> m_controller;
    int m_started = 0;
};

// Sessions whose base station is a recorder of calls, reported as connected; a test without a
// station switches that off before start().
class FakeGatewaySessionTest : public LiveSessionTest {
protected:
    void SetUp() override
    {
        LiveSessionTest::SetUp();
        m_gateway.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&m_gateway);
    }

    FakeGatewayPort m_gateway;
};

} // namespace
