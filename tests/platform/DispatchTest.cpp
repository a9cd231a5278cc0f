// The main queue, bound handlers, serial queues, the soft assert and the source of repeating timers.
#include "FakeService.h" // waitUntil
#include "SpawnedProcess.h"
#include "dispatch/KWSerialQueue.h"
#include "dispatch/MainQueue.h"
#include "dispatch/MainQueueEnd.h"
#include "dispatch/ProcessEnd.h"
#include "dispatch/SoftAssert.h"
#include "dispatch/TimerSource.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(MainQueue, PostsFromAnotherThreadLandOnTheMainThreadInOrder)
{
    std::vector<int> order;
    bool allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 500; ++i) {
            MainQueue::async([&, i] {
                allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread()
                    && MainQueue::isCurrent();
                order.push_back(i);
            });
        }
    });
    poster.join();
    EXPECT_TRUE(order.empty()); // nothing runs until the main loop turns
    ASSERT_TRUE(waitUntil([&] { return order.size() == 500; }));
    EXPECT_TRUE(allOnMain);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

TEST(MainQueue, NeverRunsInsideThePostingCall)
{
    bool ran = false;
    MainQueue::async([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(waitUntil([&] { return ran; }));
}

TEST(MainQueue, WorkForAContextIsSkippedOnceTheContextIsGone)
{
    auto kept = std::make_unique<QObject>();
    auto dropped = std::make_unique<QObject>();
    std::vector<QString> ran;
    MainQueue::async(kept.get(), [&] { ran.push_back(QStringLiteral("kept")); });
    MainQueue::async(dropped.get(), [&] { ran.push_back(QStringLiteral("dropped")); });
    bool drained = false;
    MainQueue::async([&] { drained = true; });
    dropped.reset();
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(ran, std::vector<QString> { QStringLiteral("kept") });
}

TEST(MainQueue, ACompletionRunsLaterWithItsOutcomeAsItWasInPostingOrder)
{
    std::vector<QString> got;
    const std::function<void(const QString &, int)> handler
        = [&](const QString &text, int n) { got.push_back(text + QString::number(n)); };
    QString outcome = QStringLiteral("first");
    MainQueue::complete(handler, outcome, 1);
    outcome = QStringLiteral("changed after the call");
    MainQueue::async([&] { got.push_back(QStringLiteral("between")); });
    std::thread([&] { MainQueue::complete(handler, QStringLiteral("from a worker"), 2); }).join();
    MainQueue::complete(std::function<void(int)>(), 3); // an empty handler: nothing is posted
    EXPECT_TRUE(got.empty());
    bool drained = false;
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(got,
        (std::vector<QString> {
            QStringLiteral("first1"), QStringLiteral("between"), QStringLiteral("from a worker2") }));
}

TEST(MainQueueBound, RunsAtOnceOnTheMainThreadWhileTheContextLives)
{
    auto context = std::make_unique<QObject>();
    std::vector<int> got;
    const std::function<void(int, const QString &)> handler = MainQueue::bound(
        context.get(), [&](int n, const QString &text) { got.push_back(n + int(text.size())); });
    handler(1, QStringLiteral("ab"));
    EXPECT_EQ(got, std::vector<int> { 3 });
    context.reset();
    handler(5, QString());
    EXPECT_EQ(got, std::vector<int> { 3 });

    int nullRuns = 0;
    MainQueue::bound(nullptr, [&] { ++nullRuns; })();
    EXPECT_EQ(nullRuns, 0);
}

TEST(MainQueueBound, CalledOnAnotherThreadRunsOnTheMainThreadWithCopiesOfItsArguments)
{
    auto alive = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    std::vector<QString> got;
    bool onMain = false;
    auto toAlive = MainQueue::bound(alive.get(), [&](const QString &text) {
        onMain = MainQueue::isCurrent();
        got.push_back(text);
    });
    auto toGone = MainQueue::bound(gone.get(), [&](const QString &text) { got.push_back(text); });
    std::thread worker([&] {
        QString text = QStringLiteral("first");
        toAlive(text);
        text = QStringLiteral("changed after the call");
        toGone(QStringLiteral("never"));
    });
    worker.join();
    EXPECT_TRUE(got.empty());
    gone.reset(); // deleted after the call was posted, before it ran
    bool drained = false;
    MainQueue::async([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained; }));
    EXPECT_EQ(got, std::vector<QString> { QStringLiteral("first") });
    EXPECT_TRUE(onMain);
}

TEST(KWSerialQueue, RunsInOrderOneAtATime)
{
    auto queue = KWSerialQueue::create(QStringLiteral("test"));
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<int> done = 0;
    for (int i = 0; i < 200; ++i) {
        queue->async([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            EXPECT_TRUE(queue->isCurrent());
            order.push_back(i);
            running.fetch_sub(1);
            done.fetch_add(1);
        });
    }
    EXPECT_FALSE(queue->isCurrent());
    ASSERT_TRUE(waitUntil([&] { return done.load() == 200; }));
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[size_t(i)], i);
}

namespace {

std::atomic<bool> g_postInside { false };
std::atomic<bool> g_postedWorkGone { false };

// Set as the work goes: run, or dropped with the queue.
struct GoneMark {
    ~GoneMark() { g_postedWorkGone = true; }
};

} // namespace

// A post holds the queue's lock until the work is handed over: an end of the queue that comes meanwhile waits
// for it, and then drops that work with the rest, never handing it to a receiver already gone.
TEST(MainQueue, TheEndWaitsForAPostUnderWayAndDropsItsWork)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MainQueueEnd::callInPostsForTesting([] { g_postInside = true; });
            MainQueueEnd::delayPostsForTesting(200'000);
            std::atomic<bool> ran { false };
            std::thread poster(
                [&ran] { MainQueue::async([&ran, mark = std::make_shared<GoneMark>()] { ran = true; }); });
            while (!g_postInside)
                std::this_thread::yield();
            MainQueueEnd::close();
            const bool goneAtClose = g_postedWorkGone;
            poster.join();
            QCoreApplication::processEvents();
            std::fprintf(stderr, "gone at close %d, ran %d\n", int(goneAtClose), int(ran.load()));
            std::_Exit(goneAtClose && !ran ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "gone at close 1, ran 0");
}

// The end of the process runs its phases in their order, whatever order their steps were added in: what
// brings work in first, then the work queues, then the main queue; a step added once the end has begun runs
// at once.
TEST(ProcessEnd, ThePhasesRunInTheirOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::string order;
            ProcessEnd::addStep(ProcessEnd::Phase::MainQueue, [] { order += "main "; });
            ProcessEnd::addStep(ProcessEnd::Phase::WorkQueues, [] { order += "work "; });
            ProcessEnd::addStep(ProcessEnd::Phase::Connections, [] { order += "connections "; });
            ProcessEnd::addStep(ProcessEnd::Phase::WorkQueues, [] { order += "work-later "; });
            ProcessEnd::run();
            ProcessEnd::addStep(ProcessEnd::Phase::Connections, [] { order += "after-begun "; });
            ProcessEnd::run();
            std::fprintf(stderr, "order: %s\n", order.c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "order: connections work work-later main after-begun");
}

// A thread told to end may still be on its way out as its owner moves on (Qt's threads are detached, and
// named): the wait before the leak check at exit lasts until it is gone. A thread without a name of its own
// (one a library runs until it unloads) is not waited for.
TEST(ProcessEnd, AwaitsANamedThreadOnItsWayOut)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::promise<void> never;
            std::thread([held = never.get_future()] { held.wait(); }).detach();
            std::promise<void> named;
            std::promise<void> release;
            std::thread([&named, held = release.get_future()] {
                pthread_setname_np(pthread_self(), "KeloHeld");
                named.set_value();
                held.wait();
            }).detach();
            named.get_future().wait();
            const bool whileHeld = ProcessEnd::awaitNamedThreadsGone(std::chrono::milliseconds(0));
            release.set_value();
            const bool released = ProcessEnd::awaitNamedThreadsGone(std::chrono::hours(1));
            std::fprintf(stderr, "while held %d, released %d\n", int(whileHeld), int(released));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "while held 0, released 1");
}

// A detached thread is waited for by its id until the system has let it go: its thread storage's
// destructors, which run after its function has returned, are done by then.
TEST(ProcessEnd, AwaitsOneThreadUntilItsStorageIsLetGo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::promise<void> release;
            static std::atomic<bool> letGo = false;
            struct Held {
                ~Held()
                {
                    release.get_future().wait();
                    letGo = true;
                }
            };
            std::promise<long> started;
            std::thread([&started] {
                thread_local Held held;
                static_cast<void>(held);
                started.set_value(::gettid());
            }).detach();
            const long id = started.get_future().get();
            const bool whileHeld = ProcessEnd::awaitThreadGone(id, std::chrono::milliseconds(0));
            release.set_value();
            const bool released = ProcessEnd::awaitThreadGone(id, std::chrono::hours(1));
            std::fprintf(stderr, "while held %d, released %d, let go %d\n", int(whileHeld), int(released),
                int(letGo.load()));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "while held 0, released 1, let go 1");
}

// The sanitizer's leak check at exit reads every thread's storage, a plugin's too. Where malloc put a
// plugin's block must not decide whether the check runs through: for a block 16 bytes into a page it
// crashed, and a run that leaked nothing failed. The test suite's sanitizer settings must keep it off
// that path.
TEST(ProcessEnd, TheLeakCheckRunsThroughWhereverAPluginsThreadStorageLies)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitizer build checks for leaks at exit";
#endif
    SpawnedProcess child;
    child.mergeErrorIntoOutput();
    ASSERT_TRUE(child.start(QString::fromLatin1(KELO_LEAK_CHECK_EXIT_CHILD),
        { QString::fromLatin1(KELO_THREAD_STORAGE_MODULE) }));
    const QByteArray output = child.readAll(QDeadlineTimer(60000));
    ASSERT_TRUE(child.waitForExit());
    // Otherwise the case was not made, and the test shows nothing.
    EXPECT_TRUE(output.contains("page offset 16\n")) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
}

// Work under way when the application ends runs to its end before the process tears down the
// globals it may use (a date formatted while the calendars were freed crashed at exit).
TEST(KWSerialQueue, TheApplicationsEndWaitsForWorkUnderWay)
{
    SpawnedProcess child;
    ASSERT_TRUE(child.start(QString::fromLatin1(KELO_SERIAL_QUEUE_EXIT_CHILD), {}));
    const QByteArray output = child.readAll(QDeadlineTimer(20000));
    ASSERT_TRUE(child.waitForExit());
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(output.startsWith("finished ")) << output.constData();
}

namespace {

Q_LOGGING_CATEGORY(lcSoftAssertTest, "kelo.test.softassert", QtInfoMsg)

struct CapturedMessage {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<CapturedMessage> g_captured;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_captured.push_back({ type, QString::fromLatin1(context.category), text });
}

} // namespace

TEST(SoftAssert, AFailedCheckLogsInTheCallersCategoryAndLetsTheCallerRecover)
{
    g_captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const int rows = 3;
    int row = 2;
    const auto select = [&] {
        if (!KELO_SOFT_ASSERT(lcSoftAssertTest(), row < rows))
            return -1;
        return row;
    };
    const int fine = select();
    const size_t loggedWhenFine = g_captured.size();
    row = 7;
    const int recovered = select();
    qInstallMessageHandler(previous);

    EXPECT_EQ(fine, 2);
    EXPECT_EQ(loggedWhenFine, 0u);
    EXPECT_EQ(recovered, -1);
    ASSERT_EQ(g_captured.size(), 1u);
    EXPECT_EQ(g_captured[0].type, QtCriticalMsg);
    EXPECT_EQ(g_captured[0].category, QStringLiteral("kelo.test.softassert"));
    EXPECT_TRUE(g_captured[0].text.contains(QStringLiteral("row < rows"))) << qPrintable(g_captured[0].text);
}

// The round robins replace their timer from inside its own tick.
TEST(TimerSource, ATickMayReplaceItsOwnTimerAndADestroyedTimerNeverTicksAgain)
{
    RepeatingTimerPtr timer;
    int fast = 0;
    int slow = 0;
    timer = TimerSource::current().scheduledTimer(0.005, [&] {
        ++fast;
        timer = TimerSource::current().scheduledTimer(0.02, [&] { ++slow; });
    });
    EXPECT_EQ(timer->timeInterval(), 0.005);
    ASSERT_TRUE(waitUntil([&] { return slow >= 2; }));
    EXPECT_EQ(fast, 1);
    EXPECT_EQ(timer->timeInterval(), 0.02);
    timer.reset();
    const int ticks = slow;
    QThread::msleep(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(slow, ticks);
}
