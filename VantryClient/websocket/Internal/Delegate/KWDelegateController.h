#pragma once
// Delivers a client's delegate calls on the thread (or thread pool) its owner chose.

#include "websocket/KWWebSocketDelegate.h"

#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class KWDelegateController : public std::enable_shared_from_this<KWDelegateController> {
public:
    KWDelegateController() = default;
    KWDelegateController(const KWDelegateController &) = delete;
    KWDelegateController &operator=(const KWDelegateController &) = delete;

    KWWebSocketDelegate *delegate() const;
    // Records which operations the delegate implements.
    void setDelegate(KWWebSocketDelegate *delegate);
    KWDelegateMethods availableDelegateMethods() const;
    // The delegate and its operations, read together (no operations without a delegate).
    std::pair<KWWebSocketDelegate *, KWDelegateMethods> current() const;

    // The thread whose event loop runs delegate calls (it must outlive the client); nullptr means
    // the main thread. Clears the operation queue.
    QThread *dispatchQueue() const;
    void setDispatchQueue(QThread *thread);
    // A pool that runs delegate calls instead; nullptr returns them to the main thread.
    QThreadPool *operationQueue() const;
    void setOperationQueue(QThreadPool *pool);

    // Runs block on the delegate queue with the delegate and its operations as they are then
    // (a null delegate when it was cleared meanwhile). Without a delegate now, nothing is posted.
    void performDelegateBlock(std::function<void(KWWebSocketDelegate *, KWDelegateMethods)> block);
    // Runs block on the delegate queue.
    void performDelegateQueueBlock(std::function<void()> block);

private:
    mutable std::mutex m_mutex;
    KWWebSocketDelegate *m_delegate = nullptr;
    KWDelegateMethods m_methods = 0;
    QThread *m_dispatchThread = nullptr; // nullptr: the main thread, or an operation queue is set
    QThreadPool *m_operationQueue = nullptr;
};
