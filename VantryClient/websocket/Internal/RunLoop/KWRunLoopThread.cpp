#include "websocket/Internal/RunLoop/KWRunLoopThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "dispatch/ProcessEnd.h"
#include "websocket/Internal/KWStream.h"

#include <unistd.h>

#include <atomic>
#include <vector>

namespace {

std::atomic<KWRunLoopThread *> g_startedThread { nullptr };
// Held while work is handed to the thread, so that nothing is queued behind the request to end.
std::mutex g_handOffMutex;
std::atomic<bool> g_stopping { false };
// Work handed over while the thread ends, which it lets go itself (a stream's last owner must not delete it
// elsewhere while its socket may still live), until it has finished; afterwards the caller lets it go.
std::vector<std::function<void()>> g_late;
bool g_finished = false; // guarded by g_handOffMutex

// Lets go of what was handed over while the thread ended, on the thread, until nothing more comes.
void finishLateWork()
{
    for (;;) {
        std::vector<std::function<void()>> late;
        {
            std::lock_guard lock(g_handOffMutex);
            if (g_late.empty()) {
                g_finished = true;
                return;
            }
            late.swap(g_late);
        }
        late.clear();
    }
}

} // namespace

void KWRunLoopThread::post(std::function<void()> work)
{
    // What dropped work holds is let go outside the lock: letting go may hand more work over.
    std::function<void()> dropped;
    {
        std::lock_guard lock(g_handOffMutex);
        if (g_finished)
            dropped = std::move(work);
        else if (g_stopping.load())
            g_late.push_back(std::move(work));
        else
            QMetaObject::invokeMethod(KW_networkRunLoop(), std::move(work), Qt::QueuedConnection);
    }
}

KWRunLoopThread::KWRunLoopThread()
{
    setObjectName(QStringLiteral("com.talwerk.kelo.KWWebSocket.NetworkThread"));
}

KWRunLoopThread *KWRunLoopThread::sharedThread()
{
    // Never destroyed: the thread serves every client until the process stops it.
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
    m_started.wait(lock, [this] { return m_runLoop != nullptr || m_stopped; });
    return m_runLoop;
}

void KWRunLoopThread::run()
{
    m_systemId = ::gettid();
    {
        std::lock_guard lock(m_mutex);
        m_runLoop = new QObject;
        m_runLoop->setObjectName(QStringLiteral("KWRunLoop"));
    }
    m_started.notify_all();
    // The loop returns only when the process stops the thread.
    for (;;) {
        exec();
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            break;
    }
    // Every connection still open is aborted here, where its socket lives, and no stream connects any more.
    KWStream::abortAll();
    QObject *runLoop = nullptr;
    {
        std::lock_guard lock(m_mutex);
        runLoop = std::exchange(m_runLoop, nullptr);
    }
    // The delays still running and the calls not delivered go with the run loop object: what their work
    // holds is let go here, on this thread.
    delete runLoop;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    finishLateWork();
}

bool KWRunLoopThread::isCurrent()
{
    KWRunLoopThread *thread = g_startedThread.load();
    return thread != nullptr && QThread::currentThread() == thread;
}

bool KWRunLoopThread::isStopping()
{
    return g_stopping.load();
}

void KWRunLoopThread::perform(std::function<void()> work)
{
    if (isCurrent()) {
        work();
        return;
    }
    post(std::move(work));
}

void KWRunLoopThread::performAfter(int delayMilliseconds, std::function<void()> work)
{
    perform([delayMilliseconds, work = std::move(work)]() mutable {
        // A child of the run loop object: a delay still running when the thread stops goes with it.
        QObject *runLoop = KW_networkRunLoop();
        if (runLoop == nullptr)
            return; // the thread is ending
        auto *timer = new QTimer(runLoop);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            timer->deleteLater();
            work();
        });
        timer->start(delayMilliseconds);
    });
}

void KWRunLoopThread::stop()
{
    KWRunLoopThread *thread = g_startedThread.load();
    if (thread != nullptr && QThread::currentThread() == thread)
        return;
    {
        std::lock_guard lock(g_handOffMutex);
        if (g_stopping.exchange(true))
            return;
        if (thread == nullptr) {
            g_finished = true; // no socket was ever made: what is handed over later goes where it is let go
            return;
        }
        const auto end = [thread] {
            {
                std::lock_guard threadLock(thread->m_mutex);
                thread->m_stopped = true;
            }
            thread->exit(0);
        };
        // Behind everything handed over so far, which runs first. Without an application object no call is
        // delivered on any thread: the loop is ended from here, and what was handed over is dropped.
        if (QCoreApplication::instance() != nullptr)
            QMetaObject::invokeMethod(thread->runLoop(), end, Qt::QueuedConnection);
        else
            end();
    }
    thread->wait();
    // Qt's threads are detached: wait() returns once run() is done, before the system thread has let go of
    // its thread-local storage. The process's end goes on to the libraries' own clean-up at exit, after
    // which such storage is never let go (the TLS library deletes the key whose destructor frees a
    // thread's state, and the sanitizer build reports it as leaked).
    if (!ProcessEnd::awaitThreadGone(thread->m_systemId, std::chrono::seconds(5)))
        qWarning("KWRunLoopThread: the network thread was still there 5 s after it stopped");
}

QObject *KW_networkRunLoop()
{
    return KWRunLoopThread::sharedThread()->runLoop();
}
