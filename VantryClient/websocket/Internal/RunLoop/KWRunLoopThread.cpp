#include "websocket/Internal/RunLoop/KWRunLoopThread.h"

#include <QTimer>

#include "websocket/Internal/KWStream.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

std::atomic<KWRunLoopThread *> g_startedThread { nullptr };

} // namespace

KWRunLoopThread::KWRunLoopThread()
{
    setObjectName(QStringLiteral("com.talwerk.kelo.KWWebSocket.NetworkThread"));
}

KWRunLoopThread *KWRunLoopThread::sharedThread()
{
    // Never destroyed: the thread serves every client until the process ends.
    static KWRunLoopThread *thread = [] {
        auto *t = new KWRunLoopThread;
        t->start();
        g_startedThread.store(t);
        return t;
    }();
    return thread;
}

QObject *KWRunLoopThread::runLoop()
{
    std::unique_lock lock(m_mutex);
    m_started.wait(lock, [this] { return m_runLoop != nullptr; });
    return m_runLoop;
}

void KWRunLoopThread::run()
{
    {
        std::lock_guard lock(m_mutex);
        m_runLoop = new QObject;
        m_runLoop->setObjectName(QStringLiteral("KWRunLoop"));
    }
    m_started.notify_all();
    // The loop returns only if someone asks it to quit; it serves for the life of the process.
    for (;;)
        exec();
}

bool KWRunLoopThread::isCurrent()
{
    return QThread::currentThread() == sharedThread();
}

void KWRunLoopThread::perform(std::function<void()> work)
{
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(KW_networkRunLoop(), std::move(work), Qt::QueuedConnection);
}

void KWRunLoopThread::performAfter(int delayMilliseconds, std::function<void()> work)
{
    perform([delayMilliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(delayMilliseconds, KW_networkRunLoop(), std::move(work));
    });
}

QObject *KW_networkRunLoop()
{
    return KWRunLoopThread::sharedThread()->runLoop();
}

bool KWRunLoopThread::finishPendingWork(std::chrono::milliseconds limit)
{
    if (g_startedThread.load() == nullptr || isCurrent())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto turn = [&deadline] {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        perform([done] { done->set_value(); });
        return finished.wait_until(deadline) == std::future_status::ready;
    };
    // A turn of the loop per generation of work: what was queued, what it queued, and the deletes after
    // those. A client's last owner may let its stream go a moment later (from the client's own work queue):
    // the turns go on until no stream is left, then two more for its socket's delete.
    int after = 0;
    while (after < 3) {
        if (!turn())
            return false;
        if (KWStream::liveStreams() == 0)
            ++after;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
