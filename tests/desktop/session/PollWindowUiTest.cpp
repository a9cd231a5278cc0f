// The poll window against the fake service's session socket and the real gateway over the simulated
// base station: questions begun and ended by the buttons, the hot key and the countdown, each started
// question's picture cached and uploaded, and the failures that leave the window where it was.
#include "../../gateway/GatewayTestSupport.h"
#include "../../realtime/RealtimeTestSupport.h"
#include "QuickResendPauses.h"
#include "TelemetryTestSupport.h"

#include "XTestKeys.h"
#include "XvfbServer.h"

#include "session/TWCourseProvider.h"
#include "session/TWDraggableWindow.h"
#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollWindowController.h"
#include "widgets/TWSendingNotice.h"
#include "widgets/TWToolbarButtons.h"

#include "frame/KeloCache.h"

#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "gateway/KeloGatewayPort.h"
#include "hotkey/GlobalHotKey.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "realtime/StringSocket.h"
#include "service/RestChangesInFlight.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

using namespace gatewaytest;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kQuestionId = u"5a0e2c1d-7b3f-4e6a-9c8d-0f1e2d3c4b5a"_s;
// As the client writes identifiers.
const QString kQuestionIdText = kQuestionId.toUpper();

class CourseProvider : public TWCourseProvider {
public:
    JsonDictPtr settings = JsonDict::create();
    JsonDictPtr getCourse() const override { return JsonDict::create({ { u"settings"_s, settings } }); }
};

QByteArray jpegBytes()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The service's reply to a begun question of the type.
QByteArray questionReply(int type, const QString &sessionId)
{
    return QStringLiteral(R"({"id":"%1","sessionId":"%2","questionType":%3,"questionNumber":1})")
        .arg(kQuestionId, sessionId)
        .arg(type)
        .toUtf8();
}

void post(const char *name, const QVariantMap &userInfo = {}, QObject *sender = nullptr)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), sender, userInfo);
}

class PollWindowTest : public SessionSocketTest {
protected:
    void SetUp() override
    {
        SessionSocketTest::SetUp();
        ASSERT_TRUE(m_cacheDir.isValid());
        resetGateway();
        API_init();
        movira_control_plug();
        ASSERT_EQ(m_port.sessionStart(2, u"S"_s, u"C"_s, u"AB"_s, u"127.0.0.1:9"_s, QString()), 1);
        m_port.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&m_port);

        m_sessionId = VantryID::randomVantryID();
        const VantryID courseId = VantryID::randomVantryID();
        // Replies may be held back for seconds: no request times out within a test, unless it says so.
        VantrySocketIntervals intervals = quickIntervals();
        intervals.requestTimeout = m_requestTimeout;
        m_socket = std::make_shared<FacilitatorSessionSocket>(
            StringSocket::openPollingUrlForBaseUrl(service().baseUrl(), courseId, m_sessionId),
            StringSocket::reconnectPollingUrlForBaseUrl(service().baseUrl(), m_sessionId),
            m_credentialsService, m_sessionId, intervals);
        m_api = std::make_shared<FacilitatorSocketApi>(m_credentialsService, m_socket, nullptr);
        m_socket->connect();
        ASSERT_TRUE(waitUntil([&] { return m_socket->state() == VantrySocketState::Open; }));

        m_controller = std::make_unique<TWPollWindowController>(&m_course, m_api,
            [](const QByteArray &jpeg, const VantryID &id) { KeloCache::saveImageDataToCache(jpeg, id); });
        m_controller->observeSession(&m_session, nullptr);
        m_controller->setScreenshotProvider([this](QScreen *) {
            ++m_screenshots;
            return m_screenshot;
        });
    }

    void TearDown() override
    {
        if (m_controller)
            m_controller->clearReferences();
        m_controller.reset();
        m_api.reset();
        if (m_socket)
            m_socket->disconnect();
        m_socket.reset();
        GatewayPort::setCurrent(nullptr);
        resetGateway();
    }

    TWPollViewModel *model() const { return m_controller->model(); }
    int windowWidth() const { return m_controller->window()->width(); }
    QString sessionText() const { return m_sessionId.description(); }

    // Starts a question of the type (the reply scripted) and waits until it is open.
    void openQuestion(int type = kQuestionTypeMulti)
    {
        service().scriptSocket(
            u"PUT"_s, u"question/*"_s, FakeSocketReply::withStatus(201, questionReply(type, sessionText())));
        service().scriptSocket(u"PUT"_s, u"attachment/*"_s, FakeSocketReply::withStatus(200));
        post(kOnPollingStartButtonNotification);
        ASSERT_TRUE(waitUntil([&] { return model()->pollingActive(); }));
    }

    QStringList alertMessages() const
    {
        QStringList texts;
        for (const Alert &alert : m_alerts.alerts())
            texts.append(alert.messageText);
        return texts;
    }

    QTemporaryDir m_cacheDir;
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_cacheDir.path()) };
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_levelsInPlace { &m_levels };
    KeloGatewayPort m_port;
    CourseProvider m_course;
    VantryID m_sessionId;
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::shared_ptr<FacilitatorSocketApi> m_api;
    // The session model whose news the window takes.
    QObject m_session;
    std::unique_ptr<TWPollWindowController> m_controller;
    QByteArray m_screenshot = jpegBytes();
    int m_screenshots = 0;
    double m_requestTimeout = 30.0;
};

// Socket requests time out after a second, so that a frozen service leaves their outcome unknown.
class PollWindowFrozenServiceTest : public PollWindowTest {
protected:
    PollWindowFrozenServiceTest() { m_requestTimeout = 1.0; }
    void TearDown() override
    {
        service().thaw();
        PollWindowTest::TearDown();
    }
};

struct TypeCase {
    const char *title;
    int type;
    int answerLengthLimit;
    int votingMode; // -1: the station takes no votes
};

} // namespace

TEST_F(PollWindowTest, StartAndStopEachQuestionType)
{
    const TypeCase cases[] = {
        { kMultipleChoiceItem, kQuestionTypeMulti, 140, MOVIRA_VOTING_MODE_MULTIPLE_CHOICE },
        { kNumericItem, kQuestionTypeNumer, 8, MOVIRA_VOTING_MODE_NUMERIC },
        { kShortAnswerItem, kQuestionTypeShort, 140, MOVIRA_VOTING_MODE_TEXT },
        { kTargetItem, kQuestionTypeTarget, 140, -1 },
    };
    EXPECT_EQ(windowWidth(), kPollWindowIdleWidth);
    EXPECT_EQ(m_levels.windowLevel(m_controller->window()), kStatusWindowLevel);
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.title);
        const qsizetype earlierBegins = messages(u"question"_s).size();
        const qsizetype earlierUploads = messages(u"attachment"_s).size();
        const qsizetype earlierEnds = messages(u"endQuestion"_s).size();
        QFile::remove(KeloCache::imagePathForQuestionId(*VantryID::identifierFromString(kQuestionId)));
        post(kOnPollQuestionTypeButtonNotification, { { QString::fromLatin1(kQuestionTypeKey), c.title } });
        ASSERT_EQ(model()->selectedQuestionType(), c.type);

        openQuestion(c.type);
        // The begin request: a new id and the five fields.
        const QList<RecordedSocketMessage> begun = messages(u"question"_s).mid(earlierBegins);
        ASSERT_EQ(begun.size(), 1);
        EXPECT_EQ(begun.front().method(), u"PUT"_s);
        const QString newId = begun.front().resource().value(1);
        EXPECT_EQ(QJsonDocument::fromJson(begun.front().body.value_or(QByteArray())).object(),
            QJsonObject({ { "id", newId }, { "sessionId", sessionText() }, { "questionType", c.type },
                { "answerLengthLimit", c.answerLengthLimit }, { "answerSignificant", 8 } }));

        // The picture: cached under the question's id and uploaded as JPEG.
        ASSERT_TRUE(waitUntil([&] { return messages(u"attachment"_s).size() > earlierUploads; }));
        const RecordedSocketMessage upload = messages(u"attachment"_s).last();
        EXPECT_EQ(upload.resource().mid(2), QStringList({ u"forQuestion"_s, kQuestionIdText }));
        EXPECT_EQ(upload.header.value("Content-Type").toString(), u"image/jpeg"_s);
        EXPECT_EQ(upload.body.value_or(QByteArray()).left(2), QByteArray("\xff\xd8"));
        QFile cached(KeloCache::imagePathForQuestionId(*VantryID::identifierFromString(kQuestionId)));
        EXPECT_EQ(QFileInfo(cached).fileName().toLower(), kQuestionId + u".jpeg"_s);
        ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
        EXPECT_EQ(cached.read(2), QByteArray("\xff\xd8"));

        // The station takes votes in the type's mode; the window shows the timer and the count.
        if (c.votingMode < 0) {
            EXPECT_NE(movira_control_state(), MOVIRA_STATE_VOTING);
        } else {
            EXPECT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
            EXPECT_EQ(movira_control_voting_mode(), c.votingMode);
        }
        EXPECT_TRUE(model()->isTimerRunning());
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowWidth() == kPollWindowOpenWidth; }, 5000));
        EXPECT_EQ(m_controller->window()->height(), m_controller->pollView()->height());

        // Stop: the end request for the question, the station back in login, the window narrow again.
        service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
        post(kOnPollingStopButtonNotification);
        ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
        const QList<RecordedSocketMessage> ended = messages(u"endQuestion"_s).mid(earlierEnds);
        ASSERT_EQ(ended.size(), 1);
        EXPECT_EQ(ended.front().method(), u"PUT"_s);
        EXPECT_EQ(ended.front().resource(), QStringList({ u"endQuestion"_s, kQuestionIdText }));
        EXPECT_FALSE(model()->currentPollingQuestion());
        EXPECT_EQ(movira_control_state(), MOVIRA_STATE_LOGIN);
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowWidth() == kPollWindowIdleWidth; }, 5000));
        EXPECT_EQ(model()->backgroundTaskCount(), 0);
    }
    EXPECT_TRUE(m_alerts.alerts().isEmpty()) << alertMessages().join(u", "_s).toStdString();
}

TEST_F(PollWindowTest, HotKeyTogglesAndIsIgnoredWhileBusyOrWithCourseSettingsOpen)
{
    // The begin reply is held back: presses while it is in flight do nothing.
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(201, questionReply(kQuestionTypeMulti, sessionText())).after(1500ms));
    service().scriptSocket(u"PUT"_s, u"attachment/*"_s, FakeSocketReply::withStatus(200));
    m_controller->globalHotKey()->deliverPress();
    ASSERT_TRUE(waitUntil([&] { return messages(u"question"_s).size() == 1; }));
    EXPECT_EQ(model()->backgroundTaskCount(), 1);
    m_controller->globalHotKey()->deliverPress();
    post(kOnPollingHotkeyNotification);
    ASSERT_TRUE(waitUntil([&] { return model()->pollingActive(); }));
    EXPECT_EQ(messages(u"question"_s).size(), 1);
    EXPECT_TRUE(messages(u"endQuestion"_s).isEmpty());

    // With the course settings open the key does nothing either.
    model()->setCourseSettingsWindowIsVisible(true);
    m_controller->globalHotKey()->deliverPress();
    SessionSocketTest::settle(300ms);
    EXPECT_TRUE(messages(u"endQuestion"_s).isEmpty());
    EXPECT_TRUE(model()->pollingActive());

    // Otherwise it ends the open question; a press while the end is in flight is ignored.
    model()->setCourseSettingsWindowIsVisible(false);
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200).after(1000ms));
    m_controller->globalHotKey()->deliverPress();
    ASSERT_TRUE(waitUntil([&] { return messages(u"endQuestion"_s).size() == 1; }));
    m_controller->globalHotKey()->deliverPress();
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
    SessionSocketTest::settle(200ms);
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 1);
    EXPECT_EQ(messages(u"question"_s).size(), 1);
}

TEST_F(PollWindowTest, FailedStartLeavesNoTrace)
{
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(500, QByteArray(R"({"error":{"desc":"no"}})")));
    post(kOnPollingStartButtonNotification);
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
    EXPECT_EQ(alertMessages(), QStringList { QString::fromLatin1(kFailedToStartQuestionMessage) });
    EXPECT_EQ(m_alerts.alerts().front().buttons, QStringList());
    EXPECT_FALSE(model()->pollingActive());
    EXPECT_FALSE(model()->currentPollingQuestion());
    EXPECT_EQ(model()->backgroundTaskCount(), 0);
    EXPECT_EQ(m_screenshots, 0);
    EXPECT_FALSE(
        QFile::exists(KeloCache::imagePathForQuestionId(*VantryID::identifierFromString(kQuestionId))));
    SessionSocketTest::settle(200ms);
    EXPECT_TRUE(messages(u"attachment"_s).isEmpty());
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_LOGIN);
    for (const std::string &call : stationCommands())
        EXPECT_EQ(call.find("enter_voting"), std::string::npos) << call;
    EXPECT_EQ(windowWidth(), kPollWindowIdleWidth);
}

TEST_F(PollWindowTest, FailedUploadOrNoPictureKeepsTheQuestionOpen)
{
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(201, questionReply(kQuestionTypeMulti, sessionText())));
    service().scriptSocket(u"PUT"_s, u"attachment/*"_s, FakeSocketReply::withStatus(500));
    post(kOnPollingStartButtonNotification);
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
    EXPECT_EQ(alertMessages(), QStringList { QString::fromLatin1(kFailedToUploadImageMessage) });
    EXPECT_TRUE(model()->pollingActive());
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);

    // Without a picture (no window system to read) nothing is cached or uploaded; the question runs.
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    post(kOnPollingStopButtonNotification);
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
    QFile::remove(KeloCache::imagePathForQuestionId(*VantryID::identifierFromString(kQuestionId)));
    m_screenshot.clear();
    const qsizetype uploads = messages(u"attachment"_s).size();
    openQuestion();
    SessionSocketTest::settle(300ms);
    EXPECT_EQ(messages(u"attachment"_s).size(), uploads);
    EXPECT_FALSE(
        QFile::exists(KeloCache::imagePathForQuestionId(*VantryID::identifierFromString(kQuestionId))));
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
    EXPECT_EQ(m_alerts.alerts().size(), 1);
}

// The countdown at zero ends the question once at a time, however many of its ticks pass while the end is
// out. A refused end is the service's answer: one alert, and no more ends from the ticks (every second, for
// as long as the question stays at zero, before); the instructor's Stop sends it again.
TEST_F(PollWindowTest, CountdownAtZeroEndsOnceAtATimeAndStopsAtARefusal)
{
    m_course.settings
        = JsonDict::create({ { u"pollingTimerSecs"_s, 0 }, { u"pollingTimerType"_s, u"DOWN"_s } });
    // The first end is held back over several ticks, then refused.
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s,
        { FakeSocketReply::withStatus(500, QByteArray(R"({"error":{"desc":"busy"}})")).after(2500ms),
            FakeSocketReply::withStatus(200) });
    openQuestion();
    EXPECT_TRUE(model()->timerCountsDown());
    ASSERT_TRUE(waitUntil([&] { return messages(u"endQuestion"_s).size() == 1; }, 5000ms));
    EXPECT_TRUE(m_controller->countdownTimerEndInProgress());
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }, 10000ms));
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 1) << "no second end while one is in flight";
    EXPECT_EQ(alertMessages(), QStringList { QString::fromLatin1(kFailedToEndQuestionMessage) });
    EXPECT_TRUE(model()->currentPollingQuestion()) << "a failed end keeps the question open";

    // Several ticks at zero pass: none asks again.
    SessionSocketTest::settle(2500ms);
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 1) << "asked again after the service refused";
    EXPECT_TRUE(model()->pollingActive());
    EXPECT_EQ(m_alerts.alerts().size(), 1);

    post(kOnPollingStopButtonNotification);
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }, 5000ms));
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 2);
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_LOGIN);
}

// Stop ends the station's voting at once, and the question on the service only once the votes the
// station took before it have reached the service: the service takes no vote for an ended question.
TEST_F(PollWindowTest, StopEndsTheQuestionAfterTheVotesTakenBeforeItReachTheService)
{
    VoteReceiver receiver("hold");
    m_port.sessionStop();
    ASSERT_EQ(
        m_port.sessionStart(2, u"S"_s, u"C"_s, u"AB"_s, QString::fromStdString(receiver.server()), QString()),
        1);
    openQuestion();
    ASSERT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
    injectAndDeliver({ movira_control_make_vote(1, remoteId(1, 2, 3), "a") });

    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    post(kOnPollingStopButtonNotification);
    EXPECT_NE(movira_control_state(), MOVIRA_STATE_VOTING) << "a vote pressed after Stop is not taken";
    ASSERT_TRUE(receiver.waitForBodies(1));
    QTest::qWait(300);
    EXPECT_TRUE(messages(u"endQuestion"_s).isEmpty()) << "the question ended before its votes arrived";
    EXPECT_TRUE(model()->pollingActive());

    receiver.release(1);
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 1);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(PollWindowTest, RequestsThatChangeNothing)
{
    // No question: stopping, the countdown's end and a deletion send nothing.
    post(kOnPollingStopButtonNotification);
    post(kCountdownTimerCompletedNotification);
    post(kOnQuestionDeletedNotification, { { QString::fromLatin1(kStopPollKey), true } }, &m_session);
    // Unknown titles, or none, keep the type.
    post(kOnPollQuestionTypeButtonNotification, { { QString::fromLatin1(kQuestionTypeKey), u"Essay"_s } });
    post(kOnPollQuestionTypeButtonNotification);
    EXPECT_EQ(model()->selectedQuestionType(), kQuestionTypeMulti);
    model()->setCourseSettingsWindowIsVisible(true);
    post(kOnPollQuestionTypeButtonNotification, { { QString::fromLatin1(kQuestionTypeKey), u"Numeric"_s } });
    EXPECT_EQ(model()->selectedQuestionType(), kQuestionTypeMulti);
    model()->setCourseSettingsWindowIsVisible(false);
    SessionSocketTest::settle(200ms);
    EXPECT_TRUE(messages(u"endQuestion"_s).isEmpty());

    // With a question open: a type change and a deletion without "stopPoll" leave it as it is.
    openQuestion();
    post(kOnPollQuestionTypeButtonNotification, { { QString::fromLatin1(kQuestionTypeKey), u"Target"_s } });
    EXPECT_EQ(model()->selectedQuestionType(), kQuestionTypeMulti);
    post(kOnQuestionDeletedNotification, { { QString::fromLatin1(kStopPollKey), false } }, &m_session);
    post(kOnQuestionDeletedNotification, {}, &m_session);
    // Nor does another session's deletion, whatever it says.
    QObject otherSession;
    post(kOnQuestionDeletedNotification, { { QString::fromLatin1(kStopPollKey), true } }, &otherSession);
    SessionSocketTest::settle(200ms);
    EXPECT_TRUE(messages(u"endQuestion"_s).isEmpty());
    // A deletion of its session that says so ends it.
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    post(kOnQuestionDeletedNotification, { { QString::fromLatin1(kStopPollKey), true } }, &m_session);
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 1);
}

TEST_F(PollWindowTest, ClosedByItsButtonTheWindowIsNoLongerCountedVisible)
{
    m_controller->window()->show();
    model()->setWindowIsVisible(true);
    post(kOnPollCloseWindowButtonNotification);
    EXPECT_FALSE(m_controller->window()->isVisible());
    EXPECT_FALSE(model()->windowIsVisible());
    EXPECT_FALSE(m_controller->globalHotKey()->isRegistered());
}

TEST_F(PollWindowTest, WithControlsDisabledTheWindowCannotBeDragged)
{
    TWDraggableWindow *window = m_controller->window();
    window->move(100, 200);
    window->show();
    const auto drag = [&] {
        const QPointF start(20, 20);
        QMouseEvent press(QEvent::MouseButtonPress, start, window->mapToGlobal(start), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        const QPointF to(50, 30);
        QMouseEvent move(
            QEvent::MouseMove, to, window->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
    };
    m_controller->controlsShouldBeEnabled(false);
    EXPECT_FALSE(m_controller->pollView()->startPollingButton()->isEnabled());
    drag();
    EXPECT_EQ(window->pos(), QPoint(100, 200));
    m_controller->controlsShouldBeEnabled(true);
    EXPECT_TRUE(m_controller->pollView()->startPollingButton()->isEnabled());
    drag();
    EXPECT_EQ(window->pos(), QPoint(130, 210));
}

TEST_F(PollWindowTest, AltSpaceOnTheXServerTogglesThePollAndARefusedGrabShowsInTheWindow)
{
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "No Xvfb to run an X server";
    ScopedEnvironment display("DISPLAY", server.display().toLocal8Bit());

    m_controller->startGlobalKey();
    ASSERT_TRUE(m_controller->globalHotKey()->isRegistered());
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(201, questionReply(kQuestionTypeMulti, sessionText())));
    service().scriptSocket(u"PUT"_s, u"attachment/*"_s, FakeSocketReply::withStatus(200));
    ASSERT_TRUE(pressAltSpace(server.display()));
    ASSERT_TRUE(waitUntil([&] { return model()->pollingActive(); }));
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    ASSERT_TRUE(pressAltSpace(server.display()));
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
    EXPECT_EQ(messages(u"question"_s).size(), 1);
    EXPECT_EQ(messages(u"endQuestion"_s).size(), 1);

    // Closing the window lets the key go.
    post(kOnPollCloseWindowButtonNotification);
    EXPECT_FALSE(m_controller->globalHotKey()->isRegistered());

    // Held by another client: the window says so under its controls, and works on without the key.
    QWidget *window = m_controller->window();
    const int height = window->height();
    EXPECT_FALSE(m_controller->hotKeyNote()->isVisibleTo(window));
    GlobalHotKey other;
    ASSERT_TRUE(other.registerKey());
    m_controller->startGlobalKey();
    EXPECT_FALSE(m_controller->globalHotKey()->isRegistered());
    EXPECT_TRUE(m_controller->globalHotKey()->isHeldElsewhere());
    ASSERT_TRUE(m_controller->hotKeyNote()->isVisibleTo(window));
    EXPECT_EQ(m_controller->hotKeyNote()->text(), QString::fromLatin1(kHotKeyHeldElsewhereMessage));
    EXPECT_GT(window->height(), height);
    window->layout()->activate();
    EXPECT_TRUE(window->rect().contains(m_controller->hotKeyNote()->geometry()));
    EXPECT_GE(m_controller->hotKeyNote()->y(), m_controller->pollView()->height()) << "under the controls";
    openQuestion();
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_TRUE(m_controller->hotKeyNote()->isVisibleTo(window)) << "also while the window is open wide";

    // Once the other program lets it go, the key is ours and the note goes.
    other.unregisterKey();
    m_controller->startGlobalKey();
    EXPECT_TRUE(m_controller->globalHotKey()->isRegistered());
    EXPECT_FALSE(m_controller->hotKeyNote()->isVisibleTo(window));
    // Let go before this test's X server ends.
    m_controller->endGlobalKey();
}

// Under a desktop whose window manager holds Alt+Space: the window grows to hold the note under its
// controls, keeps that size when closed and opened again, and its start button still starts a question.
TEST_F(PollWindowTest, TheHotKeysNoteNeverCoversTheControlsAcrossReopening)
{
    XvfbServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "No Xvfb to run an X server";
    ScopedEnvironment display("DISPLAY", server.display().toLocal8Bit());
    GlobalHotKey windowManager;
    ASSERT_TRUE(windowManager.registerKey());

    TWDraggableWindow *window = m_controller->window();
    TWPollView *view = m_controller->pollView();
    const int viewHeight = view->height();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        window->show();
        m_controller->startGlobalKey();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        ASSERT_TRUE(m_controller->hotKeyNote()->isVisible());
        EXPECT_EQ(view->height(), viewHeight) << "the controls keep their height";
        EXPECT_EQ(window->height(), viewHeight + m_controller->hotKeyNote()->height());
        EXPECT_GE(m_controller->hotKeyNote()->y(), view->geometry().bottom()) << "the note lies under them";
        const QRect start = view->startPollingButton()->geometry().translated(view->pos());
        EXPECT_TRUE(window->rect().contains(start));
        EXPECT_FALSE(start.intersects(m_controller->hotKeyNote()->geometry()));
        post(kOnPollCloseWindowButtonNotification);
        EXPECT_FALSE(window->isVisible());
    }
    window->show();
    m_controller->startGlobalKey();
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(201, questionReply(kQuestionTypeMulti, sessionText())));
    service().scriptSocket(u"PUT"_s, u"attachment/*"_s, FakeSocketReply::withStatus(200));
    QTest::mouseClick(view->startPollingButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model()->pollingActive(); })) << "the start button still starts";
    m_controller->endGlobalKey();
}

// The service stalls while the question ends: the end gets no answer in time, so its outcome is unknown. The
// station's voting stays closed (a vote pressed meanwhile is not taken, so none is posted into the service's
// refusal) and the question shows as ending, with no alert; when the service answers again the window asks it
// whether the question ended, and finishes the end. An end that was lost on its way (the question still runs
// there) is sent again: the instructor's Stop stands, and the program never opens the voting by itself, not
// even when the service then refuses the end.
TEST_F(PollWindowFrozenServiceTest, AnEndWithoutAnAnswerKeepsTheVotingClosedUntilTheServiceSaysWhatBecameOfIt)
{
    enum class There { Ended, StillRuns, StillRunsAndRefusesTheEnd };
    m_screenshot.clear(); // no picture to upload: the window's only request is the question's
    for (const There there : { There::Ended, There::StillRuns, There::StillRunsAndRefusesTheEnd }) {
        SCOPED_TRACE(int(there));
        service().clearSocketRecords();
        const qsizetype alertsBefore = m_alerts.alerts().size();
        openQuestion();
        ASSERT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
        const QString ended = there == There::Ended ? u",\"endDate\":1765700000000"_s : QString();
        service().scriptSocket(u"GET"_s, u"questionHistory/*"_s,
            FakeSocketReply::withStatus(200,
                uR"({"questions":[{"id":"%1","sessionId":"%2","questionType":1,"questionNumber":1%3}]})"_s
                    .arg(kQuestionId, sessionText(), ended)
                    .toUtf8()));
        const FakeSocketReply refused
            = FakeSocketReply::withStatus(500, QByteArray(R"({"error":{"desc":"busy"}})"));
        service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s,
            { FakeSocketReply::withStatus(200),
                there == There::StillRunsAndRefusesTheEnd ? refused : FakeSocketReply::withStatus(200) });
        service().freeze();
        post(kOnPollingStopButtonNotification);
        // From the Stop on, the station never takes votes again by itself.
        bool reopened = false;
        QTimer stationWatch;
        QObject::connect(&stationWatch, &QTimer::timeout,
            [&] { reopened = reopened || movira_control_state() == MOVIRA_STATE_VOTING; });
        stationWatch.start(10);
        ASSERT_TRUE(waitUntil([&] { return m_controller->isEndOutcomeUnknown(); }, 5000ms));
        EXPECT_EQ(alertMessages().mid(alertsBefore), QStringList());
        EXPECT_TRUE(model()->pollingActive()) << "the question shows as ending";
        EXPECT_EQ(model()->backgroundTaskCount(), 1) << "no Stop to press again meanwhile";
        // Asked again and again while the service is frozen; nothing changes until it answers.
        ASSERT_TRUE(waitUntil([&] { return messages(u"questionHistory"_s).size() >= 2; }, 5000ms));
        EXPECT_TRUE(model()->pollingActive());

        service().thaw();
        ASSERT_TRUE(waitUntil([&] { return !m_controller->isEndOutcomeUnknown(); }, 10000ms));
        EXPECT_EQ(model()->backgroundTaskCount(), 0);
        // Read at once as well: the watch above samples, and a reopening followed by the next Stop slips by
        // it.
        EXPECT_NE(movira_control_state(), MOVIRA_STATE_VOTING) << "the station took votes again by itself";
        EXPECT_FALSE(reopened) << "the station took votes again without the instructor";
        switch (there) {
        case There::Ended:
            EXPECT_EQ(messages(u"endQuestion"_s).size(), 1) << "the question ends once";
            EXPECT_FALSE(model()->pollingActive());
            EXPECT_EQ(alertMessages().mid(alertsBefore), QStringList());
            break;
        case There::StillRuns:
            EXPECT_EQ(messages(u"endQuestion"_s).size(), 2) << "the lost end is sent again";
            EXPECT_FALSE(model()->pollingActive());
            EXPECT_EQ(alertMessages().mid(alertsBefore), QStringList());
            break;
        case There::StillRunsAndRefusesTheEnd:
            // Told, the station closed: the instructor's next Stop sends the end again.
            EXPECT_EQ(messages(u"endQuestion"_s).size(), 2);
            EXPECT_TRUE(model()->pollingActive());
            EXPECT_EQ(alertMessages().mid(alertsBefore),
                QStringList { QString::fromLatin1(kFailedToEndQuestionMessage) });
            service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
            post(kOnPollingStopButtonNotification);
            ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }));
            EXPECT_FALSE(reopened);
            break;
        }
    }
}

// A lost end is in flight from the Stop's send until the service says what became of the question, across the
// pauses between its asks and sends: quitting waits for it, and the poll window says it is still sending
// rather than staying greyed without a word. The pauses back off, as drawn.
TEST_F(PollWindowFrozenServiceTest, ALostEndIsStillSendingUntilTheServiceSettlesIt)
{
    m_screenshot.clear();
    QObject noticeOwner;
    TWSendingNotice::install(&noticeOwner, 0ms);
    auto drawn = std::make_shared<QList<std::chrono::milliseconds>>();
    UnknownOutcome::Resend::setPauseForTests([drawn](const QString &what, std::chrono::milliseconds pause) {
        if (what == u"end question"_s)
            drawn->append(pause);
        return std::chrono::milliseconds(5);
    });
    // The programs' own short pauses again after the test, however it ends.
    const std::shared_ptr<void> restore(nullptr, [](void *) { useQuickResendPauses(); });
    openQuestion();
    m_controller->window()->show();
    m_controller->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_controller->window()));
    // The question still runs there until the service thaws; the end then sent again is answered.
    service().scriptSocket(u"GET"_s, u"questionHistory/*"_s,
        FakeSocketReply::withStatus(200,
            uR"({"questions":[{"id":"%1","sessionId":"%2","questionType":1,"questionNumber":1}]})"_s
                .arg(kQuestionId, sessionText())
                .toUtf8()));
    service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s, FakeSocketReply::withStatus(200));
    const auto endNamed = [] {
        for (const RestChangesInFlight::Change &change : RestChangesInFlight::changes())
            if (change.what == u"end question"_s)
                return true;
        return false;
    };
    // Every moment a mark goes while the end is open, another still names it.
    bool gap = false;
    QObject watch;
    QObject::connect(RestChangesInFlight::notifier(), &RestChangesNotifier::finished, &watch, [&] {
        gap = gap || (model()->pollingActive() && model()->backgroundTaskCount() == 1 && !endNamed());
    });
    service().freeze();
    post(kOnPollingStopButtonNotification);
    ASSERT_TRUE(waitUntil([&] { return m_controller->isEndOutcomeUnknown(); }, 5000ms));
    ASSERT_TRUE(waitUntil([&] { return messages(u"questionHistory"_s).size() >= 3; }, 5000ms));
    EXPECT_TRUE(endNamed());
    EXPECT_GT(RestChangesInFlight::count(), 0) << "quitting would not wait for the end";
    ASSERT_TRUE(waitUntil([&] { return !TWSendingNotice::textIn(m_controller->window()).isEmpty(); }));
    EXPECT_EQ(TWSendingNotice::textIn(m_controller->window()),
        u"Still sending to the service: end question\u2026"_s);

    service().thaw();
    ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }, 10000ms));
    EXPECT_FALSE(gap) << "the end went out of flight between two sends";
    EXPECT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return TWSendingNotice::textIn(m_controller->window()).isEmpty(); }));
    // Drawn from the upper half of a ceiling that doubles: 1 s, 2 s, 4 s ...
    ASSERT_GE(drawn->size(), 2);
    for (qsizetype i = 0; i < drawn->size(); ++i) {
        const auto ceiling = std::min(std::chrono::milliseconds(1000 << std::min<qsizetype>(i, 5)), 30000ms);
        EXPECT_GE(drawn->at(i), ceiling / 2) << i;
        EXPECT_LE(drawn->at(i), ceiling) << i;
    }
}

// A picture whose upload got no answer goes again under the id made for it, which the service knows the
// repeat by, and is not told as failed; a refused upload still is.
TEST_F(PollWindowFrozenServiceTest, AnUnansweredPictureGoesAgainUnderItsOwnId)
{
    service().scriptSocket(u"PUT"_s, u"question/*"_s,
        FakeSocketReply::withStatus(201, questionReply(kQuestionTypeMulti, sessionText())));
    service().scriptSocket(u"PUT"_s, u"attachment/*"_s,
        { FakeSocketReply::none(),
            FakeSocketReply::withStatus(502, QByteArray(R"({"error":{"desc":"gateway"}})")),
            FakeSocketReply::withStatus(200) });
    post(kOnPollingStartButtonNotification);
    ASSERT_TRUE(waitUntil([&] { return model()->pollingActive(); }));
    ASSERT_TRUE(waitUntil([&] { return messages(u"attachment"_s).size() == 3; }, 10000ms));
    ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }, 5000ms));
    const QList<RecordedSocketMessage> uploads = messages(u"attachment"_s);
    for (const RecordedSocketMessage &upload : uploads) {
        EXPECT_EQ(upload.resource(), uploads.front().resource()) << "the repeat under another id";
        EXPECT_EQ(upload.body, uploads.front().body);
    }
    EXPECT_EQ(alertMessages(), QStringList()) << "an unknown outcome told as a failed upload";
}

// A start that got no answer is this start's only when the question the service reports running is the one it
// sent: another running question (begun elsewhere, or left running) is not opened as the instructor's.
TEST_F(PollWindowFrozenServiceTest, AStartWithoutAnAnswerTakesOnlyTheQuestionItSent)
{
    m_screenshot.clear();
    const QString other = VantryID::randomVantryID().description();
    for (const bool sentRuns : { false, true }) {
        SCOPED_TRACE(sentRuns ? "the sent question runs" : "only another question runs");
        service().clearSocketRecords();
        const qsizetype alertsBefore = m_alerts.alerts().size();
        service().freeze();
        post(kOnPollingStartButtonNotification);
        ASSERT_TRUE(waitUntil([&] { return messages(u"question"_s).size() == 1; }, 5000ms));
        const QString sent = messages(u"question"_s).front().resource().value(1);
        ASSERT_FALSE(sent.isEmpty());
        QString questions = uR"({"id":"%1","sessionId":"%2","questionType":1,"questionNumber":1})"_s.arg(
            other, sessionText());
        if (sentRuns)
            questions
                = uR"({"id":"%1","sessionId":"%2","questionType":1,"questionNumber":1,"endDate":1})"_s.arg(
                      other, sessionText())
                + uR"(,{"id":"%1","sessionId":"%2","questionType":1,"questionNumber":2})"_s.arg(
                    sent, sessionText());
        service().scriptSocket(u"GET"_s, u"questionHistory/*"_s,
            FakeSocketReply::withStatus(200, uR"({"questions":[%1]})"_s.arg(questions).toUtf8()));
        // The start's own reply never comes in time.
        service().scriptSocket(u"PUT"_s, u"question/*"_s, FakeSocketReply::withStatus(500).after(3000ms));
        ASSERT_TRUE(waitUntil([&] { return messages(u"questionHistory"_s).size() >= 1; }, 5000ms));
        service().thaw();
        ASSERT_TRUE(waitUntil([&] { return model()->backgroundTaskCount() == 0; }, 10000ms));
        if (sentRuns) {
            ASSERT_TRUE(model()->pollingActive());
            ASSERT_TRUE(model()->currentPollingQuestion());
            EXPECT_EQ(
                model()->currentPollingQuestion()->identifier()->description().toLower(), sent.toLower());
            EXPECT_EQ(alertMessages().mid(alertsBefore), QStringList());
        } else {
            EXPECT_FALSE(model()->pollingActive()) << "another question was opened as this start's";
            EXPECT_EQ(alertMessages().mid(alertsBefore),
                QStringList { QString::fromLatin1(kFailedToStartQuestionMessage) });
            EXPECT_NE(movira_control_state(), MOVIRA_STATE_VOTING);
        }
    }
}

// A gateway answers 502-504 for the service while the question ends: the end may have reached the service,
// so it is taken as unanswered, not as refused. The station stays closed and no alert shows; the window asks
// the service whether the question ended (asking again while the gateway answers that too) and, the
// question still running there, sends the end again.
TEST_F(PollWindowTest, AGatewayFailureToTheEndKeepsTheStopAndLearnsWhatBecameOfTheQuestion)
{
    m_screenshot.clear();
    const QByteArray gateway(R"({"error":{"desc":"gateway time-out"}})");
    for (const bool historyThroughTheGatewayFirst : { false, true }) {
        SCOPED_TRACE(
            historyThroughTheGatewayFirst ? "the read back fails at the gateway first" : "read back");
        service().clearSocketRecords();
        const qsizetype alertsBefore = m_alerts.alerts().size();
        openQuestion();
        ASSERT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
        const FakeSocketReply stillRuns = FakeSocketReply::withStatus(200,
            uR"({"questions":[{"id":"%1","sessionId":"%2","questionType":1,"questionNumber":1}]})"_s
                .arg(kQuestionId, sessionText())
                .toUtf8());
        QList<FakeSocketReply> history { stillRuns };
        if (historyThroughTheGatewayFirst)
            history.prepend(FakeSocketReply::withStatus(502, gateway));
        service().scriptSocket(u"GET"_s, u"questionHistory/*"_s, history);
        service().scriptSocket(u"PUT"_s, u"endQuestion/*"_s,
            { FakeSocketReply::withStatus(504, gateway), FakeSocketReply::withStatus(200) });
        bool reopened = false;
        QTimer stationWatch;
        QObject::connect(&stationWatch, &QTimer::timeout,
            [&] { reopened = reopened || movira_control_state() == MOVIRA_STATE_VOTING; });
        post(kOnPollingStopButtonNotification);
        stationWatch.start(10);
        ASSERT_TRUE(waitUntil([&] { return !model()->pollingActive(); }, 10000ms));
        EXPECT_EQ(messages(u"endQuestion"_s).size(), 2) << "the end still running is sent again";
        EXPECT_EQ(messages(u"questionHistory"_s).size(), history.size());
        EXPECT_EQ(alertMessages().mid(alertsBefore), QStringList());
        EXPECT_NE(movira_control_state(), MOVIRA_STATE_VOTING);
        EXPECT_FALSE(reopened) << "the station took votes again without the instructor";
        EXPECT_EQ(model()->backgroundTaskCount(), 0);
    }
}
