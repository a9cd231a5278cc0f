// The session socket against the fake service on loopback: opening, states, replies, time-outs,
// drops and reconnecting, pushed events and the heartbeat.
#include "RealtimeTestSupport.h"
#include "websocket/KWWebSocket.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

using namespace std::chrono_literals;
using State = VantrySocketState;

namespace {

QByteArray jsonBody(const char *text)
{
    return QByteArray(text);
}

} // namespace

// MARK: Opening and the state table

TEST_F(SessionSocketTest, ConnectOpensOneSignedWebSocket)
{
    auto socket = makeSocket();
    socket->connect();
    socket->connect(); // finds Connecting: nothing
    EXPECT_EQ(socket->state(), State::Connecting);
    ASSERT_TRUE(waitForState(*socket, State::Open));
    socket->connect(); // finds Open: nothing
    settle(300ms);

    const RecordedSocket records = service().socketRecords();
    ASSERT_EQ(records.opens.size(), 1);
    const RecordedSocketOpen &open = records.opens.first();
    EXPECT_TRUE(open.accepted) << open.reason.toStdString();
    EXPECT_EQ(open.path, openPath());
    EXPECT_EQ(open.signature, "valid");
    EXPECT_EQ(open.header("KELO-WS-ACK"), "false");
    EXPECT_EQ(open.header("KELO-WS-VER"), "3");
    EXPECT_EQ(open.header("Sec-WebSocket-Protocol"), "com.talwerk.vantry");
    EXPECT_TRUE(open.header("Client-Tag"));
    EXPECT_TRUE(open.header("Date"));
    EXPECT_FALSE(open.header("Content-Length")); // signed as "GET,,,,<date>"
    EXPECT_EQ(records.openConnections, 1);

    EXPECT_EQ(m_states.changes,
        (std::vector<std::pair<State, State>> {
            { State::Connecting, State::NotStarted }, { State::Open, State::Connecting } }));
    EXPECT_TRUE(m_states.onMain);
    EXPECT_TRUE(socket->hasConnectedOnce());
    EXPECT_EQ(socket->reconnectCount(), 0);
}

// A first attempt that fails goes straight to Error, never through Reconnecting.
TEST_F(SessionSocketTest, FailedFirstOpenEndsInError)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/socket").arg(closed.serverPort());
    closed.close();

    struct Case {
        const char *name;
        std::function<std::unique_ptr<RecordingSocket>()> make;
    };
    const Case cases[] = {
        { "server never answers the handshake",
            [&] {
                service().scriptSocketOpen({ FakeSocketOpen::hanging() });
                return makeSocket(quickConnectTimeout());
            } },
        { "connection refused",
            [&] {
                auto socket = std::make_unique<RecordingSocket>(refusedUrl, refusedUrl, m_credentialsService,
                    VantryID::randomVantryID(), quickIntervals());
                socket->setDelegate(&m_states);
                return socket;
            } },
        { "handshake refused (not signed)",
            [&] {
                service().scriptSocketOpen({ FakeSocketOpen::accept() });
                m_credentialsService->credentialStorageService()->removeLoginCredentialsFromKeychain();
                return makeSocket();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_states.changes.clear();
        auto socket = c.make();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Error));
        settle(600ms); // longer than the reconnect delay: no attempt follows
        EXPECT_EQ(m_states.states(), (std::vector<State> { State::Connecting, State::Error }));
    }
    const RecordedSocket records = service().socketRecords();
    ASSERT_FALSE(records.opens.isEmpty());
    EXPECT_EQ(records.opens.last().reason, "signature unsigned");
}

// The fake is shared by the whole program and reset for each test; a socket of an earlier test whose open
// was under way when that test ended may reach it later, signed for a user the reset forgot. Such an open
// takes no scripted answer and is not recorded, or this test would count it as its own.
TEST_F(SessionSocketTest, AnEarlierTestsLateOpenIsNeitherRecordedNorScripted)
{
    service().scriptSocketOpen({ FakeSocketOpen::refused(503), FakeSocketOpen::accept() });
    const auto forgotten
        = std::make_shared<CredentialsService>(VantryCredentials::vantryCredentialsWithUserID(
                                                   VantryID::randomVantryID(), VantryID::randomVantryID()),
            std::make_shared<CredentialStorageService>(
                m_dir.filePath(QStringLiteral("earlier.plist")), service().baseUrl()));
    RecordingSocket earlier(service().url(openPath().mid(1)), service().url(reconnectPath().mid(1)),
        forgotten, VantryID::randomVantryID(), quickIntervals());
    earlier.setDelegate(&m_states);
    earlier.connect();
    ASSERT_TRUE(waitForState(earlier, State::Error));
    EXPECT_TRUE(service().socketRecords().opens.isEmpty());

    m_states.changes.clear();
    auto socket = makeSocket();
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Error)) << "this test's first open gets its first answer";
    const RecordedSocket records = service().socketRecords();
    ASSERT_EQ(records.opens.size(), 1);
    EXPECT_EQ(records.opens.first().reason, "scripted refusal");
}

TEST_F(SessionSocketTest, DropWhileOpenReconnectsOnceOnTheReconnectAddress)
{
    auto socket = makeSocket();
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Open));

    QElapsedTimer sinceDrop;
    sinceDrop.start();
    ASSERT_EQ(service().dropSocketConnections(), 1);
    ASSERT_TRUE(waitForState(*socket, State::Reconnecting));
    EXPECT_EQ(service().socketRecords().opens.size(), 1); // nothing before the delay
    ASSERT_TRUE(waitForState(*socket, State::Open));
    EXPECT_GE(sinceDrop.elapsed(), 350); // the reconnect delay (0.4 s) was waited
    EXPECT_EQ(m_states.changes.back(), std::make_pair(State::Open, State::Reconnecting));

    // The next drop again gets exactly one attempt; when it fails, Error.
    service().scriptSocketOpen({ FakeSocketOpen::refused(503) });
    m_states.changes.clear();
    ASSERT_EQ(service().closeSocketConnections(4000), 1); // a close frame the client did not ask for
    ASSERT_TRUE(waitForState(*socket, State::Error));
    settle(600ms);
    EXPECT_EQ(m_states.states(), (std::vector<State> { State::Reconnecting, State::Error }));

    const RecordedSocket records = service().socketRecords();
    ASSERT_EQ(records.opens.size(), 3);
    EXPECT_EQ(records.opens.at(1).path, reconnectPath());
    EXPECT_EQ(records.opens.at(1).signature, "valid");
    EXPECT_EQ(records.opens.at(2).path, reconnectPath());
}

TEST_F(SessionSocketTest, ConnectAgainUsesTheAddressOfTheState)
{
    // From Error before the socket was ever open: the open address.
    {
        service().scriptSocketOpen({ FakeSocketOpen::refused(500), FakeSocketOpen::accept() });
        auto socket = makeSocket();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Error));
        m_states.changes.clear();
        socket->connect();
        EXPECT_EQ(socket->state(), State::Connecting);
        ASSERT_TRUE(waitForState(*socket, State::Open));
        EXPECT_EQ(service().socketRecords().opens.at(1).path, openPath());
    }
    // From Error after it had been open: the reconnect address.
    service().clearSocketRecords();
    m_states.changes.clear();
    {
        service().scriptSocketOpen(
            { FakeSocketOpen::accept(), FakeSocketOpen::refused(500), FakeSocketOpen::accept() });
        auto socket = makeSocket();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Open));
        service().dropSocketConnections();
        ASSERT_TRUE(waitForState(*socket, State::Error));
        socket->connect();
        EXPECT_EQ(socket->state(), State::Connecting);
        ASSERT_TRUE(waitUntil([&] { return socket->state() == State::Open; }));
        const RecordedSocket records = service().socketRecords();
        ASSERT_EQ(records.opens.size(), 3);
        EXPECT_EQ(records.opens.at(2).path, reconnectPath());
    }
    // From Closed: the reconnect address, and Closed until it is open.
    service().clearSocketRecords();
    m_states.changes.clear();
    {
        service().scriptSocketOpen({ FakeSocketOpen::accept() });
        auto socket = makeSocket();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Open));
        socket->disconnect();
        ASSERT_TRUE(waitForState(*socket, State::Closed));
        m_states.changes.clear();
        // Counted from here, the closed connection gone. (An earlier test's socket whose open arrives only
        // now is signed for a user the fake no longer knows: it is not recorded.)
        ASSERT_TRUE(waitUntil([&] { return service().socketRecords().openConnections == 0; }));
        const size_t opensBefore = service().socketRecords().opens.size();
        socket->connect();
        socket->connect(); // the attempt is under way: no second WebSocket
        // Nor once it has opened on the network thread while this thread was busy (as on a loaded machine),
        // before the socket heard of it.
        const auto openedUnheard = [&] {
            const std::shared_ptr<KWWebSocket> webSocket = socket->socket();
            return webSocket && webSocket->readyState() == KWReadyState::Open;
        };
        for (QDeadlineTimer deadline(10000); !openedUnheard() && !deadline.hasExpired();)
            QThread::msleep(5);
        ASSERT_TRUE(openedUnheard());
        socket->connect();
        EXPECT_EQ(socket->state(), State::Closed);
        ASSERT_TRUE(waitForState(*socket, State::Open));
        EXPECT_EQ(
            m_states.changes, (std::vector<std::pair<State, State>> { { State::Open, State::Closed } }));
        settle(200ms);
        const RecordedSocket records = service().socketRecords();
        ASSERT_EQ(records.opens.size(), opensBefore + 1);
        EXPECT_EQ(records.opens.back().path, reconnectPath());
        EXPECT_EQ(records.openConnections, 1);
    }
}

TEST_F(SessionSocketTest, DisconnectEndsTheSessionInEveryState)
{
    // Open: the close handshake, then Closed.
    {
        auto socket = makeSocket();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Open));
        socket->disconnect();
        ASSERT_TRUE(waitForState(*socket, State::Closed));
        EXPECT_FALSE(socket->expectedClose());
        ASSERT_TRUE(waitUntil([&] { return service().socketRecords().openConnections == 0; }));
    }
    // Connecting, at once: the open is dropped wherever it has got to (still queued, or already
    // on the network when this thread is slow); no connection stays open and nothing reports
    // later. A listener of its own takes the attempt, so that one arriving late never reaches the
    // service that the next steps count on.
    m_states.changes.clear();
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        const QString url
            = QStringLiteral("http://127.0.0.1:%1%2").arg(listener.serverPort()).arg(openPath());
        RecordingSocket socket(url, url, m_credentialsService, VantryID::randomVantryID(), quickIntervals());
        socket.setDelegate(&m_states);
        socket.connect();
        socket.disconnect();
        EXPECT_EQ(socket.state(), State::NotStarted);
        EXPECT_FALSE(socket.socket());
        settle(500ms);
        EXPECT_EQ(socket.state(), State::NotStarted);
        while (QTcpSocket *connection = listener.nextPendingConnection()) {
            EXPECT_TRUE(connection->state() == QAbstractSocket::UnconnectedState
                || connection->waitForDisconnected(10000))
                << "the dropped attempt's connection is closed";
        }
        EXPECT_EQ(m_states.states(), (std::vector<State> { State::Connecting, State::NotStarted }));
    }
    // Connecting, with the handshake under way: the attempt is dropped, nothing reports later.
    service().clearSocketRecords();
    service().scriptSocketOpen({ FakeSocketOpen::hanging() });
    m_states.changes.clear();
    {
        auto socket = makeSocket(quickConnectTimeout());
        socket->connect();
        ASSERT_TRUE(waitUntil([&] { return service().socketRecords().opens.size() == 1; }));
        socket->disconnect();
        EXPECT_EQ(socket->state(), State::NotStarted);
        EXPECT_FALSE(socket->socket());
        settle(1500ms); // past the connect time-out
        EXPECT_EQ(m_states.states(), (std::vector<State> { State::Connecting, State::NotStarted }));
    }
    // Reconnecting, waiting for the delay: Closed at once, and the pending attempt never opens.
    service().clearSocketRecords();
    service().scriptSocketOpen({ FakeSocketOpen::accept() });
    m_states.changes.clear();
    {
        auto socket = makeSocket();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Open));
        service().dropSocketConnections();
        ASSERT_TRUE(waitForState(*socket, State::Reconnecting));
        socket->disconnect();
        EXPECT_EQ(socket->state(), State::Closed);
        settle(800ms); // past the reconnect delay
        EXPECT_EQ(socket->state(), State::Closed);
        EXPECT_EQ(service().socketRecords().opens.size(), 1);
        EXPECT_EQ(m_states.states(),
            (std::vector<State> { State::Connecting, State::Open, State::Reconnecting, State::Closed }));
    }
    // Reconnecting, with the new attempt's handshake under way: it is dropped too.
    service().clearSocketRecords();
    service().scriptSocketOpen({ FakeSocketOpen::accept(), FakeSocketOpen::hanging() });
    m_states.changes.clear();
    {
        auto socket = makeSocket(quickConnectTimeout());
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Open));
        service().dropSocketConnections();
        ASSERT_TRUE(waitUntil([&] { return service().socketRecords().opens.size() == 2; }));
        EXPECT_EQ(socket->state(), State::Reconnecting);
        socket->disconnect();
        EXPECT_EQ(socket->state(), State::Closed);
        settle(1500ms);
        EXPECT_EQ(socket->state(), State::Closed);
        EXPECT_EQ(m_states.changes.size(), 4u);
    }
}

// MARK: Requests and replies

TEST_F(SessionSocketTest, RepliesCompleteTheirRequestsByStatus)
{
    const int statuses[] = { 200, 201, 204, 404, 500 };
    for (int status : statuses)
        service().scriptSocket(QStringLiteral("*"), QStringLiteral("status/%1").arg(status),
            FakeSocketReply::withStatus(status, jsonBody(R"({"ok":true})")));
    auto socket = makeSocket();
    std::vector<std::vector<HandlerCall>> calls(std::size(statuses));
    std::vector<VantryRequestPtr> requests;
    for (std::size_t i = 0; i < std::size(statuses); ++i)
        requests.push_back(send(*socket, { QStringLiteral("status"), QString::number(statuses[i]) }, calls[i],
            QStringLiteral("POST"), QByteArray("{\"n\":1}")));
    socket->connect(); // queued before the socket opened: sent once it is
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(calls.begin(), calls.end(), [](const auto &c) { return !c.empty(); }); }));

    for (std::size_t i = 0; i < std::size(statuses); ++i) {
        SCOPED_TRACE(statuses[i]);
        ASSERT_EQ(calls[i].size(), 1u);
        const HandlerCall &call = calls[i].front();
        EXPECT_TRUE(call.onMain);
        ASSERT_TRUE(call.response);
        EXPECT_EQ(call.response->status(), uint64_t(statuses[i]));
        EXPECT_EQ(call.response->body(), QByteArray(R"({"ok":true})"));
        EXPECT_EQ(call.response->contentType(), QStringLiteral("text/json"));
        if (statuses[i] == 200 || statuses[i] == 201) {
            EXPECT_FALSE(call.error);
        } else {
            ASSERT_TRUE(call.error);
            EXPECT_EQ(call.error.domain(), "com.talwerk.vantry");
            EXPECT_EQ(call.error.code(), statuses[i]);
        }
    }
    // The service saw each request once, in the order queued, in the message format.
    const QList<RecordedSocketMessage> messages = service().socketMessages();
    ASSERT_EQ(messages.size(), qsizetype(std::size(statuses)));
    for (std::size_t i = 0; i < std::size(statuses); ++i) {
        const RecordedSocketMessage &message = messages.at(qsizetype(i));
        EXPECT_TRUE(message.error.isEmpty()) << message.error.toStdString();
        EXPECT_EQ(message.requestId(), requests[i]->requestId()->description());
        EXPECT_EQ(message.method(), "POST");
        EXPECT_EQ(message.resource(), requests[i]->resource());
        EXPECT_EQ(message.body, QByteArray("{\"n\":1}"));
    }
}

TEST_F(SessionSocketTest, TimedOutRequestGets130AndItsLateReplyIsDropped)
{
    service().scriptSocket(QStringLiteral("GET"), QStringLiteral("slow"),
        FakeSocketReply::withStatus(200, jsonBody("{}")).after(1500ms));
    service().scriptSocket(QStringLiteral("GET"), QStringLiteral("fast"), FakeSocketReply::withStatus(200));
    auto socket = makeSocket();
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Open));
    std::vector<HandlerCall> slow, fast;
    send(*socket, { QStringLiteral("slow") }, slow, QStringLiteral("GET"));
    ASSERT_TRUE(waitUntil([&] { return !slow.empty(); }));
    ASSERT_EQ(slow.size(), 1u);
    EXPECT_FALSE(slow.front().response);
    EXPECT_EQ(slow.front().error.code(), 130);
    EXPECT_EQ(slow.front().error.message(), QStringLiteral("Request timed out"));
    EXPECT_EQ(slow.front().error.domain(), "com.talwerk.vantry");

    settle(800ms); // the late reply arrives meanwhile
    send(*socket, { QStringLiteral("fast") }, fast, QStringLiteral("GET"));
    ASSERT_TRUE(waitUntil([&] { return !fast.empty(); }));
    EXPECT_EQ(slow.size(), 1u);
    EXPECT_EQ(socket->state(), State::Open);
}

TEST_F(SessionSocketTest, DropFailsWaitingRequestsAndSendsQueuedOnesAfterReconnect)
{
    service().scriptSocket(QStringLiteral("*"), QStringLiteral("wait/*"), FakeSocketReply::none());
    service().scriptSocket(QStringLiteral("*"), QStringLiteral("later/*"), FakeSocketReply::withStatus(200));
    auto socket = makeSocket();
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Open));
    std::vector<HandlerCall> first, second;
    send(*socket, { QStringLiteral("wait"), QStringLiteral("1") }, first);
    send(*socket, { QStringLiteral("wait"), QStringLiteral("2") }, second);
    ASSERT_TRUE(waitUntil([&] { return service().socketMessages().size() == 2; }));

    service().dropSocketConnections();
    ASSERT_TRUE(waitForState(*socket, State::Reconnecting));
    for (const auto *calls : { &first, &second }) {
        ASSERT_EQ(calls->size(), 1u);
        EXPECT_FALSE(calls->front().response);
        EXPECT_EQ(calls->front().error.code(), 100);
        EXPECT_EQ(calls->front().error.message(), QStringLiteral("Socket connection lost"));
    }

    // Queued while the connection is down: they wait, then leave one per tick, in order.
    std::vector<std::vector<HandlerCall>> later(3);
    for (int i = 0; i < 3; ++i)
        send(*socket, { QStringLiteral("later"), QString::number(i) }, later[std::size_t(i)]);
    ASSERT_TRUE(waitUntil([&] { return !later[2].empty(); }));
    const QList<RecordedSocketMessage> messages = service().socketMessages();
    ASSERT_EQ(messages.size(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messages.at(2 + i).resource(), QStringList({ "later", QString::number(i) }));
        EXPECT_EQ(messages.at(2 + i).connection, 1);
        EXPECT_FALSE(later[std::size_t(i)].front().error);
    }
    settle(1200ms); // past the request time-out: nobody hears twice
    EXPECT_EQ(first.size() + second.size(), 2u);
}

// MARK: Pushed events and the heartbeat

TEST_F(SessionSocketTest, PushedEventsArriveInBatchesPerResource)
{
    VantrySocketIntervals intervals = quickIntervals();
    intervals.pushConsumer = 0.3; // the whole write is in before the first tick
    auto socket = makeSocket(intervals);
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Open));

    const auto event = [](const char *resource, const char *body) {
        return FakeSocketEvent::push({ QString::fromLatin1(resource) }, QByteArray(body));
    };
    FakeSocketEvent textFrame = event("answer", "{\"n\":4}");
    textFrame.text = true;
    ASSERT_EQ(service().pushSocketEvents({
                  event("answer", "{\"n\":1}"),
                  event("answer", "{\"n\":2}"),
                  FakeSocketEvent::push({}, QByteArray("{}")), // no resource: dropped
                  FakeSocketEvent::rawMessage(" {\"method\":\"PUSH\",\"resource\":[\"answer\"]}"), // dropped
                  event("sessionJoin", "[]"),
                  textFrame,
              }),
        1);
    ASSERT_TRUE(waitUntil([&] { return socket->batches.size() == 3; }));
    settle(700ms);
    ASSERT_EQ(socket->batches.size(), 3u);
    EXPECT_TRUE(socket->batchesOnMainThread);

    const auto bodies = [](const QList<VantryResponsePtr> &batch) {
        QList<QByteArray> result;
        for (const VantryResponsePtr &response : batch)
            result.append(*response->body());
        return result;
    };
    EXPECT_EQ(socket->batches[0].first, "answer");
    EXPECT_EQ(bodies(socket->batches[0].second), QList<QByteArray>({ "{\"n\":1}", "{\"n\":2}" }));
    EXPECT_EQ(socket->batches[1].first, "sessionJoin");
    EXPECT_EQ(socket->batches[2].first, "answer");
    EXPECT_EQ(bodies(socket->batches[2].second), QList<QByteArray>({ "{\"n\":4}" }));
    EXPECT_EQ(socket->batches[2].second.front()->contentType(), QStringLiteral("text/json"));
}

TEST_F(SessionSocketTest, HeartbeatPingsOnlyWhileNoReplyIsAwaited)
{
    VantrySocketIntervals intervals = quickIntervals();
    intervals.requestTimeout = 1.5;
    service().scriptSocket(QStringLiteral("*"), QStringLiteral("silent"), FakeSocketReply::none());
    auto socket = makeSocket(intervals);
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Open));
    ASSERT_TRUE(waitUntil([&] { return service().socketRecords().pings.size() >= 2; }));

    std::vector<HandlerCall> calls;
    send(*socket, { QStringLiteral("silent") }, calls);
    ASSERT_TRUE(waitUntil([&] { return service().socketMessages().size() == 1; }));
    settle(100ms); // a ping already on its way when the request left
    const qsizetype pingsBefore = service().socketRecords().pings.size();
    settle(1000ms); // five heartbeats pass while the request waits
    EXPECT_EQ(service().socketRecords().pings.size(), pingsBefore);
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(waitUntil([&] { return !calls.empty(); })); // timed out
    ASSERT_TRUE(waitUntil([&] { return service().socketRecords().pings.size() > pingsBefore; }));
}

// The application's own intervals: a request leaves within a tick, pushes reach the hook, the
// heartbeat beats after ten seconds, and a drop is retried after six.
TEST_F(SessionSocketTest, RunsAtTheRealIntervals)
{
    service().scriptSocket(QStringLiteral("PUT"), QStringLiteral("question/*"),
        FakeSocketReply::withStatus(201, jsonBody(R"({"id":"q"})")));
    auto socket = makeSocket(VantrySocketIntervals {});
    socket->connect();
    ASSERT_TRUE(waitForState(*socket, State::Open));
    QElapsedTimer openFor;
    openFor.start();

    std::vector<HandlerCall> calls;
    send(*socket, { QStringLiteral("question"), QStringLiteral("1") }, calls);
    ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
    EXPECT_FALSE(calls.front().error);
    service().pushSocketEvents({ FakeSocketEvent::push({ QStringLiteral("answer") }, QByteArray("{}")) });
    ASSERT_TRUE(waitUntil([&] { return socket->batches.size() == 1; }));

    ASSERT_TRUE(waitUntil([&] { return !service().socketRecords().pings.isEmpty(); }, 15s));
    EXPECT_GE(openFor.elapsed(), 9500);

    QElapsedTimer sinceDrop;
    sinceDrop.start();
    service().dropSocketConnections();
    ASSERT_TRUE(waitForState(*socket, State::Reconnecting));
    ASSERT_TRUE(waitForState(*socket, State::Open, 15s));
    EXPECT_GE(sinceDrop.elapsed(), 5500);
}

TEST_F(SessionSocketTest, ReleasingTheSocketEndsItsConnection)
{
    service().scriptSocket(QStringLiteral("*"), QStringLiteral("silent"), FakeSocketReply::none());
    std::vector<HandlerCall> sent, unsent;
    std::size_t changesWhenReleased = 0;
    {
        auto socket = makeSocket();
        socket->connect();
        ASSERT_TRUE(waitForState(*socket, State::Open));
        send(*socket, { QStringLiteral("silent") }, sent);
        ASSERT_TRUE(waitUntil([&] { return service().socketMessages().size() == 1; }));
        send(*socket, { QStringLiteral("never") }, unsent);
        changesWhenReleased = m_states.changes.size();
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().error.code(), 100);
    EXPECT_TRUE(unsent.empty());
    ASSERT_TRUE(waitUntil([&] { return service().socketRecords().openConnections == 0; }));
    settle(200ms);
    EXPECT_EQ(m_states.changes.size(), changesWhenReleased);
}
