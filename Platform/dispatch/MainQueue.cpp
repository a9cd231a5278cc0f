#include "dispatch/MainQueue.h"
#include "dispatch/MainQueueEnd.h"

#include "dispatch/ProcessEnd.h"
#include "dispatch/SoftAssert.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcPlatformDispatch, "platform.dispatch", QtInfoMsg)

namespace {

class MainReceiver;

struct MainState {
    // Recursive: a post that cannot be delivered destroys its work while posting, and what the work holds
    // may post in its turn.
    std::recursive_mutex mutex;
    MainReceiver *receiver = nullptr;
    bool closed = false;
    std::atomic<QThread *> mainThread { nullptr };
    std::atomic<int> postDelayMicroseconds { 0 };
    std::atomic<void (*)()> postCall { nullptr };
};

MainState &mainState()
{
    // Never destroyed: a thread may post during the process's own end.
    static auto *shared = new MainState;
    return *shared;
}

// Receives the main queue's work in place of the application object, which a worker could not tell
// from a dying one. Posting holds the lock the receiver's end takes, so no post meets it half destroyed,
// and the work posted to it and not run goes with it.
class MainReceiver : public QObject {
public:
    ~MainReceiver() override
    {
        MainState &state = mainState();
        std::lock_guard lock(state.mutex);
        if (state.receiver == this) {
            state.receiver = nullptr;
            state.closed = true;
        }
    }
};

// Each time an application object is made, on its thread.
void openMainQueue()
{
    auto *receiver = new MainReceiver;
    MainReceiver *previous = nullptr;
    {
        MainState &state = mainState();
        std::lock_guard lock(state.mutex);
        previous = std::exchange(state.receiver, receiver);
        state.closed = false;
        state.mainThread.store(QThread::currentThread());
    }
    delete previous;
    // Run at the start of the application object's end, for a program that has not ended through ProcessEnd.
    qAddPostRoutine(MainQueueEnd::close);
}

// Last in the end of the process: the queues that post here have run out by then.
[[maybe_unused]] const bool g_closesAtTheEnd
    = (ProcessEnd::addStep(ProcessEnd::Phase::MainQueue, &MainQueueEnd::close), true);

} // namespace

Q_COREAPP_STARTUP_FUNCTION(openMainQueue)

void MainQueue::async(std::function<void()> work)
{
    MainState &state = mainState();
    bool closed = false;
    {
        std::lock_guard lock(state.mutex);
        if (state.receiver != nullptr) {
            if (void (*call)() = state.postCall.load(std::memory_order_relaxed))
                call();
            if (const int delay = state.postDelayMicroseconds.load(std::memory_order_relaxed))
                std::this_thread::sleep_for(std::chrono::microseconds(delay));
            // Events posted to one receiver from one thread are delivered in the order they were posted.
            QMetaObject::invokeMethod(state.receiver, std::move(work), Qt::QueuedConnection);
            return;
        }
        closed = state.closed;
    }
    // Dropped outside the lock: what the work holds may post as it goes.
    work = nullptr;
    if (closed) {
        qCInfo(lcPlatformDispatch, "The program is ending: work posted for the main thread is not run");
        return;
    }
    const bool anApplicationRunsTheMainQueue = false;
    KELO_SOFT_ASSERT(lcPlatformDispatch(), anApplicationRunsTheMainQueue);
}

void MainQueue::async(QObject *context, std::function<void()> work)
{
    async([guard = QPointer<QObject>(context), work = std::move(work)] {
        if (guard)
            work();
    });
}

bool MainQueue::isCurrent()
{
    const QThread *main = MainQueueEnd::mainThread();
    return main != nullptr && QThread::currentThread() == main;
}

QThread *MainQueueEnd::mainThread()
{
    // Recorded, not asked of the application object: that may be going on another thread.
    return mainState().mainThread.load();
}

void MainQueueEnd::close()
{
    MainReceiver *receiver = nullptr;
    {
        MainState &state = mainState();
        std::lock_guard lock(state.mutex);
        receiver = std::exchange(state.receiver, nullptr);
        state.closed = true;
    }
    // Outside the lock: the work it drops may post as it goes, and finds the queue closed.
    delete receiver;
}

void MainQueueEnd::delayPostsForTesting(int microseconds)
{
    mainState().postDelayMicroseconds.store(microseconds);
}

void MainQueueEnd::callInPostsForTesting(void (*call)())
{
    mainState().postCall.store(call);
}
