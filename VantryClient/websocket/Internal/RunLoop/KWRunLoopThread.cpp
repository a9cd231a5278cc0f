#include "websocket/Internal/RunLoop/KWRunLoopThread.h"

#include <QTimer>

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
