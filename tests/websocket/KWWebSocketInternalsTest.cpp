// The network thread, the byte stream, the consumer pool and the delegate controller.
#include "dispatch/MainQueue.h"
#include "websocket/Internal/Delegate/KWDelegateController.h"
#include "websocket/Internal/IOConsumer/KWIOConsumerPool.h"
#include "websocket/Internal/KWStream.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace {

bool spinUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(5000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

TEST(KWRunLoopThread, OneThreadMadeOnceWhoeverAsksFirst)
{
    std::vector<std::thread> askers;
    std::vector<QObject *> loops(8);
    for (int i = 0; i < 8; ++i)
        askers.emplace_back([&, i] { loops[size_t(i)] = KW_networkRunLoop(); });
    for (auto &t : askers)
        t.join();
    for (QObject *loop : loops)
        EXPECT_EQ(loop, loops[0]);
    EXPECT_EQ(loops[0]->thread(), KWRunLoopThread::sharedThread());
    EXPECT_TRUE(KWRunLoopThread::sharedThread()->isRunning());

    std::atomic<bool> ranThere = false;
    KWRunLoopThread::perform([&] { ranThere = KWRunLoopThread::isCurrent(); });
    EXPECT_TRUE(spinUntil([&] { return ranThere.load(); }));
}

// Qt's threads are detached, so waiting for the network thread returns before the system thread has let go
// of its thread-local storage; the process's end then runs the libraries' exit clean-up, after which the
// TLS library's per-thread state is never let go. Stopping the thread returns only once it is gone: here a
// destructor of the thread's storage that takes a while has finished by then.
TEST(KWRunLoopThread, StopReturnsOnceTheThreadHasLetGoOfItsStorage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> letGo = false;
            struct Lingering {
                ~Lingering()
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    letGo = true;
                }
            };
            // The stop's own wait may not run out: that would pass here whatever thread it waited for.
            static std::atomic<bool> warned = false;
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
                if (message.contains(QStringLiteral("still there")))
                    warned = true;
            });
            std::promise<void> made;
            KWRunLoopThread::post([&made] {
                thread_local Lingering lingering;
                static_cast<void>(lingering);
                made.set_value();
            });
            made.get_future().wait();
            KWRunLoopThread::stop();
            std::fprintf(stderr, "let go before the stop returned: %d, warned: %d\n", int(letGo.load()),
                int(warned.load()));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "let go before the stop returned: 1, warned: 0");
}

// A stream opened for a plain connection carries bytes both ways; asked for TLS afterwards it
// fails at once instead of sending anything meant to be encrypted.
TEST(KWStream, APlainStreamCarriesBytesAndRefusesTLSLater)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    auto stream = KWStream::create();
    std::mutex mutex;
    QByteArray received;
    std::vector<KWStream::Event> events;
    KWRunLoopThread::perform([&, stream, port = server.serverPort()] {
        stream->setHandler([&](KWStream::Event event, const KWStream::EventData &data) {
            std::lock_guard lock(mutex);
            events.push_back(event);
            received += data.bytes;
        });
        stream->connectToHost(
            QStringLiteral("127.0.0.1"), port, QNetworkProxy(QNetworkProxy::NoProxy), false);
    });
    ASSERT_TRUE(spinUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket *peer = server.nextPendingConnection();
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(mutex);
        return !events.empty();
    }));

    peer->write(QByteArray(300000, 'k'));
    KWRunLoopThread::perform([stream] { stream->write("hello"); });
    QByteArray echoed;
    EXPECT_TRUE(spinUntil([&] {
        echoed += peer->readAll();
        std::lock_guard lock(mutex);
        return received.size() == 300000 && echoed == "hello";
    }));

    KWRunLoopThread::perform([stream] { stream->startClientEncryption(QStringLiteral("localhost"), true); });
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard lock(mutex);
        return events.back() == KWStream::Event::ErrorOccurred;
    }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(peer->readAll().isEmpty());
    // The handler refers to this test's locals: it is gone before they are.
    std::atomic<bool> closed = false;
    KWRunLoopThread::perform([stream, &closed] {
        stream->close();
        closed = true;
    });
    EXPECT_TRUE(spinUntil([&] { return closed.load(); }));
    // The stream is deleted on the network thread and its socket later still there: both are gone
    // once two rounds of that thread's queue have run after the last reference went.
    stream.reset();
    for (int round = 0; round < 2; ++round) {
        std::atomic<bool> ran = false;
        KWRunLoopThread::perform([&ran] { ran = true; });
        EXPECT_TRUE(spinUntil([&] { return ran.load(); }));
    }
}

TEST(KWIOConsumerPool, KeepsAtMostItsCapacityOfSpares)
{
    KWIOConsumerPool pool;
    std::vector<std::shared_ptr<KWIOConsumer>> taken;
    for (int i = 0; i < 20; ++i)
        taken.push_back(pool.consumerWithScanner(nullptr, nullptr, 1, false, false));
    for (auto &consumer : taken)
        pool.returnConsumer(consumer);
    EXPECT_EQ(pool.spareCount(), 8u);
    // The most recently kept spare is reused, reset with the new arguments.
    const auto reused = pool.consumerWithScanner(nullptr, nullptr, 42, true, true);
    EXPECT_EQ(reused, taken[7]);
    EXPECT_EQ(reused->bytesNeeded(), 42u);
    EXPECT_TRUE(reused->readToCurrentFrame());
    EXPECT_TRUE(reused->unmaskBytes());
    EXPECT_EQ(pool.spareCount(), 7u);
}

class Delegate : public KWWebSocketDelegate {
public:
    KWDelegateMethods implementedDelegateMethods() const override
    {
        return KWDelegateMethodDidOpen | KWDelegateMethodDidReceivePong;
    }
};

TEST(KWDelegateController, RecordsTheDelegatesOperationsAndRunsCallsOnTheChosenQueue)
{
    auto controller = std::make_shared<KWDelegateController>();
    Delegate delegate;
    controller->setDelegate(&delegate);
    EXPECT_EQ(
        controller->availableDelegateMethods(), KWDelegateMethodDidOpen | KWDelegateMethodDidReceivePong);
    EXPECT_EQ(controller->dispatchQueue(), QCoreApplication::instance()->thread());

    std::atomic<QThread *> ranOn = nullptr;
    controller->performDelegateBlock([&](KWWebSocketDelegate *d, KWDelegateMethods) {
        EXPECT_EQ(d, &delegate);
        ranOn = QThread::currentThread();
    });
    ASSERT_TRUE(spinUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());

    QThreadPool pool;
    controller->setOperationQueue(&pool);
    ranOn = nullptr;
    controller->performDelegateQueueBlock([&] { ranOn = QThread::currentThread(); });
    pool.waitForDone();
    EXPECT_NE(ranOn.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(controller->dispatchQueue(), nullptr);

    // Another thread with an event loop.
    QThread worker;
    std::atomic<bool> started = false; // by the worker itself, once its event dispatcher exists
    QObject::connect(
        &worker, &QThread::started, &worker, [&] { started = true; }, Qt::DirectConnection);
    worker.start();
    ASSERT_TRUE(spinUntil([&] { return started.load(); }));
    ASSERT_NE(QAbstractEventDispatcher::instance(&worker), nullptr);
    controller->setDispatchQueue(&worker);
    EXPECT_EQ(controller->operationQueue(), nullptr);
    ranOn = nullptr;
    controller->performDelegateQueueBlock([&] { ranOn = QThread::currentThread(); });
    ASSERT_TRUE(spinUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), &worker);
    worker.quit();
    worker.wait();

    // A call queued before the delegate was cleared finds no delegate.
    controller->setDispatchQueue(nullptr);
    std::atomic<bool> ran = false;
    controller->performDelegateBlock([&](KWWebSocketDelegate *d, KWDelegateMethods methods) {
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(methods, 0);
        ran = true;
    });
    controller->setDelegate(nullptr);
    ASSERT_TRUE(spinUntil([&] { return ran.load(); }));
}

// A call with no delegate set has nothing to run: it is not posted (a close the peer sends as the program
// ends would otherwise reach for the main thread as it goes).
TEST(KWDelegateController, ACallWithNoDelegateIsNotPosted)
{
    auto controller = std::make_shared<KWDelegateController>();
    std::atomic<bool> ran = false;
    controller->performDelegateBlock([&](KWWebSocketDelegate *, KWDelegateMethods) { ran = true; });
    std::atomic<bool> drained = false;
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(spinUntil([&] { return drained.load(); }));
    EXPECT_FALSE(ran.load());
}

} // namespace
