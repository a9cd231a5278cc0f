#pragma once
// A first-in, first-out queue of shared objects that any thread may use. The session socket
// keeps its unsent requests and the events the service pushed in two of them.
//
// Reads share the queue; writes have it to themselves. An operation made after another from the
// same thread sees its effect. Taking the head (deQueue) is one step, so two threads taking at
// the same moment never get the same element.

#include <QDebug>

#include <deque>
#include <memory>
#include <mutex>
#include <shared_mutex>

template <typename T> class KLThreadSafeQueue {
public:
    using Element = std::shared_ptr<T>;

    KLThreadSafeQueue() = default;
    KLThreadSafeQueue(const KLThreadSafeQueue &) = delete;
    KLThreadSafeQueue &operator=(const KLThreadSafeQueue &) = delete;

    // Appends at the tail. The queue holds no "nothing" entries: an absent element is refused.
    void enQueue(const Element &element)
    {
        if (!element) {
            qWarning("KLThreadSafeQueue: refused to queue nothing");
            return;
        }
        std::unique_lock lock(m_mutex);
        m_internalQueue.push_back(element);
    }

    std::size_t count() const
    {
        std::shared_lock lock(m_mutex);
        return m_internalQueue.size();
    }

    // The head, left in place; nothing when empty.
    Element peek() const
    {
        std::shared_lock lock(m_mutex);
        return m_internalQueue.empty() ? nullptr : m_internalQueue.front();
    }

    // Takes the head out; nothing when empty.
    Element deQueue()
    {
        std::unique_lock lock(m_mutex);
        if (m_internalQueue.empty())
            return nullptr;
        Element head = std::move(m_internalQueue.front());
        m_internalQueue.pop_front();
        return head;
    }

    void removeAllObjects()
    {
        std::unique_lock lock(m_mutex);
        m_internalQueue.clear();
    }

    // The elements in order, oldest first, as they are now.
    std::deque<Element> internalQueue() const
    {
        std::shared_lock lock(m_mutex);
        return m_internalQueue;
    }

private:
    mutable std::shared_mutex m_mutex;
    std::deque<Element> m_internalQueue;
};
