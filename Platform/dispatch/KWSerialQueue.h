#pragma once
// A serial work queue: work items run one after another, in order, on a worker thread of a
// process-wide pool. The WebSocket client keeps all of its protocol state on one, the session
// socket its opening and closing.

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class KWSerialQueue : public std::enable_shared_from_this<KWSerialQueue> {
public:
    static std::shared_ptr<KWSerialQueue> create(const QString &label);

    void async(std::function<void()> work);
    // Runs work at once, on the calling thread, when the queue is idle (as one of its items: the
    // queue's later items wait for it); else queues it as async() does. Saves a thread's wake-up
    // for work that is short and often follows the caller's own.
    void runOrAsync(std::function<void()> work);
    // True while the calling thread runs an item of this queue.
    bool isCurrent() const;
    QString label() const { return m_label; }
    // For the end of the process: returns once the items under way and queued on every queue have run
    // (at most 5 s, for a proxy lookup that hangs on the system's proxy services). The application's end
    // does it too; a program that hands work over after its application object calls it again.
    static void finishWorkUnderWay();

private:
    explicit KWSerialQueue(const QString &label)
        : m_label(label)
    {
    }
    void drain();

    const QString m_label;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_items;
    bool m_draining = false;
};
