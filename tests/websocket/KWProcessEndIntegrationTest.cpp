// The end of the process: the connections still open are aborted at once, the clients that keep
// themselves alive are let go and the network thread is joined. The network thread stops for good,
// so the end runs in a child process of its own (this program, with only the child's test); the
// child's exit status also carries a sanitizer's report of what the end left behind.

#include "WebSocketTestSupport.h"
#include "dispatch/KWSerialQueue.h"
#include "dispatch/MainQueueEnd.h"
#include "websocket/Internal/KWStream.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <vector>

namespace {

constexpr char kChildPortVariable[] = "KELO_PROCESS_END_TEST_PORT";
constexpr char kRepliesPortVariable[] = "KELO_PROCESS_END_REPLIES_TEST_PORT";

// Starts this program again with only the tests of suite, telling it the peer's port in variable.
bool startChild(SpawnedProcess &child, const char *variable, int port, const char *suite)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(variable), QString::number(port));
    child.setEnvironment(environment);
    child.forwardOutput();
    return child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=%1.*").arg(QLatin1String(suite)),
            QStringLiteral("--gtest_shuffle=0") });
}

} // namespace

// A connection whose handshake the peer never answers and an open one, both let go by their owner (they
// keep themselves alive): the end closes both with nothing waited for, and the process ends cleanly.
TEST(KWProcessEnd, OpenConnectionsAreAbortedAndTheNetworkThreadJoined)
{
    if (qEnvironmentVariableIsSet(kChildPortVariable))
        GTEST_SKIP() << "the child's own run";
    PeerProcess peer(websocketTestFile("raw_peer.py"));
    ASSERT_GT(peer.port(), 0);
    SpawnedProcess child;
    ASSERT_TRUE(startChild(child, kChildPortVariable, peer.port(), "KWProcessEndChild"));
    // The peer reports each connection once the client's side of it is gone (the hanging one maybe before
    // its handshake was out, without a path).
    std::vector<QString> ended;
    for (int i = 0; i < 2; ++i) {
        const QJsonObject report = peer.nextReport();
        ASSERT_FALSE(report.isEmpty()) << "the peer saw only " << i << " of the connections end";
        ended.push_back(report[QLatin1String("path")].toString());
    }
    EXPECT_EQ(std::count(ended.begin(), ended.end(), QStringLiteral("/?stay=1")), 1);
    ASSERT_TRUE(child.waitForExit(60000));
    EXPECT_EQ(child.exitCode(), 0) << "the child failed, or a sanitizer reported what its end left";
}

TEST(KWProcessEndChild, EndsEveryConnection)
{
    const int port = qEnvironmentVariableIntValue(kChildPortVariable);
    if (port <= 0)
        GTEST_SKIP() << "run by KWProcessEnd in a process of its own";
    const auto url = [port](const char *query) {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/?%2").arg(port).arg(QLatin1String(query)));
    };
    RecordingDelegate delegate;
    auto open = std::make_shared<KWWebSocket>(url("stay=1"));
    open->setDelegate(&delegate);
    open->open();
    ASSERT_TRUE(waitUntil([&] { return open->readyState() == KWReadyState::Open; }));
    auto hanging = std::make_shared<KWWebSocket>(url("hang=1"));
    hanging->open();
    ASSERT_TRUE(waitUntil([] { return KWStream::liveStreams() == 2; }));
    open->setDelegate(nullptr);
    const std::weak_ptr<KWWebSocket> weakOpen = open, weakHanging = hanging;
    open.reset();
    hanging.reset();
    ASSERT_FALSE(weakOpen.expired() || weakHanging.expired()) << "an open client keeps itself alive";

    KWWebSocket::endAllConnections();
    EXPECT_TRUE(KWRunLoopThread::sharedThread()->isFinished());
    // What the clients handed their work queues and this thread runs out; then nothing holds them.
    KWSerialQueue::finishWorkUnderWay();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(weakOpen.expired());
    EXPECT_TRUE(weakHanging.expired());
    EXPECT_EQ(KWStream::liveStreams(), 0);
    EXPECT_EQ(delegate.closes.size(), 0u) << "an aborted connection reports nothing";

    // Nothing opens once the end has begun.
    auto late = std::make_shared<KWWebSocket>(url("stay=1"));
    late->open();
    KWSerialQueue::finishWorkUnderWay();
    EXPECT_EQ(KWStream::liveStreams(), 0);
}

// A test program that ends with sockets open while their peer keeps replying (a message and a ping every
// millisecond: each ping is a post of its own to the main thread), four with their delegates still set and
// one cleared: its end (the test programs' main, as the application's) stops the threads before the
// application object goes. Every post to the main thread is held a while, so that posts race the end.
TEST(KWProcessEnd, AProgramEndingWhileRepliesArriveEndsCleanly)
{
    if (qEnvironmentVariableIsSet(kRepliesPortVariable))
        GTEST_SKIP() << "the child's own run";
    PeerProcess peer(websocketTestFile("raw_peer.py"));
    ASSERT_GT(peer.port(), 0);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        SpawnedProcess child;
        ASSERT_TRUE(startChild(child, kRepliesPortVariable, peer.port(), "KWProcessEndRepliesChild"));
        ASSERT_TRUE(child.waitForExit(60000));
        EXPECT_EQ(child.exitCode(), 0)
            << "the child failed, crashed as it ended (-1), or a sanitizer reported it";
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(peer.nextReport().isEmpty()) << "connection " << i << " did not end";
    }
}

TEST(KWProcessEndRepliesChild, EndsWithRepliesArriving)
{
    const int port = qEnvironmentVariableIntValue(kRepliesPortVariable);
    if (port <= 0)
        GTEST_SKIP() << "run by KWProcessEnd in a process of its own";
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/?stream=1").arg(port));
    // Outlive the program's end, as owners still there when the program ends.
    static RecordingDelegate kept[4];
    std::vector<std::shared_ptr<KWWebSocket>> withDelegate;
    for (RecordingDelegate &delegate : kept) {
        withDelegate.push_back(std::make_shared<KWWebSocket>(url));
        withDelegate.back()->setDelegate(&delegate);
        withDelegate.back()->open();
    }
    RecordingDelegate cleared;
    auto withoutDelegate = std::make_shared<KWWebSocket>(url);
    withoutDelegate->setDelegate(&cleared);
    withoutDelegate->open();
    ASSERT_TRUE(waitUntil([&] {
        return !cleared.messages.empty()
            && std::all_of(std::begin(kept), std::end(kept), [](auto &d) { return !d.messages.empty(); });
    }));
    withoutDelegate->setDelegate(nullptr);
    withoutDelegate.reset();
    withDelegate.clear();
    MainQueueEnd::delayPostsForTesting(3000);
}
