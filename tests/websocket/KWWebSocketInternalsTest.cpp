// The network thread, the consumer pool and the delegate controller.
#include "websocket/Internal/Delegate/KWDelegateController.h"
#include "websocket/Internal/IOConsumer/KWIOConsumerPool.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
