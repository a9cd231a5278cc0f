#include "websocket/Internal/Delegate/KWDelegateController.h"

#include "dispatch/MainQueue.h"
#include "dispatch/MainQueueEnd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>

KWWebSocketDelegate *KWDelegateController::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate;
}

void KWDelegateController::setDelegate(KWWebSocketDelegate *delegate)
{
    const KWDelegateMethods methods = delegate ? delegate->implementedDelegateMethods() : 0;
    std::lock_guard lock(m_mutex);
    m_delegate = delegate;
    m_methods = methods;
}

KWDelegateMethods KWDelegateController::availableDelegateMethods() const
{
    std::lock_guard lock(m_mutex);
    return m_methods;
}

std::pair<KWWebSocketDelegate *, KWDelegateMethods> KWDelegateController::current() const
{
    std::lock_guard lock(m_mutex);
    return { m_delegate, m_delegate ? m_methods : 0 };
}

QThread *KWDelegateController::dispatchQueue() const
{
    std::lock_guard lock(m_mutex);
    if (m_operationQueue)
        return nullptr;
    if (m_dispatchThread)
        return m_dispatchThread;
    return MainQueueEnd::mainThread();
}

void KWDelegateController::setDispatchQueue(QThread *thread)
{
    std::lock_guard lock(m_mutex);
    m_dispatchThread = thread;
    m_operationQueue = nullptr;
}

QThreadPool *KWDelegateController::operationQueue() const
{
    std::lock_guard lock(m_mutex);
    return m_operationQueue;
}

void KWDelegateController::setOperationQueue(QThreadPool *pool)
{
    std::lock_guard lock(m_mutex);
    m_operationQueue = pool;
    m_dispatchThread = nullptr;
}

void KWDelegateController::performDelegateBlock(
    std::function<void(KWWebSocketDelegate *, KWDelegateMethods)> block)
{
    // No delegate, no call: nothing is posted (a close that the peer sends as the program ends would
    // otherwise reach for the main thread as it goes).
    if (delegate() == nullptr)
        return;
    // The delegate is read again when the call runs, on the delegate queue: an owner that clears it
    // there before letting it go is never called afterwards.
    performDelegateQueueBlock([self = shared_from_this(), block = std::move(block)] {
        const auto [delegate, methods] = self->current();
        block(delegate, methods);
    });
}

void KWDelegateController::performDelegateQueueBlock(std::function<void()> block)
{
    QThread *thread;
    QThreadPool *pool;
    {
        std::lock_guard lock(m_mutex);
        thread = m_dispatchThread;
        pool = m_operationQueue;
    }
    if (pool) {
        pool->start(std::move(block));
        return;
    }
    // The main thread's queue, never its application object: this runs on the client's threads, and the
    // object may be going as the program ends (the queue then drops the call).
    if (!thread || thread == MainQueueEnd::mainThread()) {
        MainQueue::async(std::move(block));
        return;
    }
    // Another thread's event dispatcher lives on that thread for as long as it runs: a queued call
    // to it runs there.
    QObject *context = thread ? QAbstractEventDispatcher::instance(thread) : nullptr;
    if (!context) {
        qWarning("KWWebSocket: the delegate thread runs no event loop; a delegate call is dropped");
        return;
    }
    QMetaObject::invokeMethod(context, std::move(block), Qt::QueuedConnection);
}
