#include "dispatch/KWSerialQueue.h"

#include "dispatch/ProcessEnd.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

thread_local const KWSerialQueue *t_currentQueue = nullptr;

QThreadPool *workPool()
{
    // Never destroyed, so that nothing queued meets a dead pool. The application's end waits for
    // the work under way, as it does for Qt's own pool: an item still running while the process
    // tears down its globals (locales, calendars, logging) would use them after they are gone.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
        qAddPostRoutine(KWSerialQueue::finishWorkUnderWay);
        return p;
    }();
    return pool;
}

[[maybe_unused]] const bool g_runsOutAtTheEnd
    = (ProcessEnd::addStep(ProcessEnd::Phase::WorkQueues, &KWSerialQueue::finishWorkUnderWay), true);

} // namespace

void KWSerialQueue::finishWorkUnderWay()
{
    // Bounded: a proxy lookup that hangs on the system's proxy services must not keep a closed
    // application from ending. Every other item takes milliseconds.
    workPool()->waitForDone(5000);
}

std::shared_ptr<KWSerialQueue> KWSerialQueue::create(const QString &label)
{
    return std::shared_ptr<KWSerialQueue>(new KWSerialQueue(label));
}

void KWSerialQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
        if (m_draining)
            return;
        m_draining = true;
    }
    workPool()->start([self = shared_from_this()] { self->drain(); });
}

void KWSerialQueue::runOrAsync(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_draining) {
            m_items.push_back(std::move(work));
            return;
        }
        m_draining = true;
    }
    const KWSerialQueue *previous = t_currentQueue;
    t_currentQueue = this;
    work();
    t_currentQueue = previous;
    // What was queued meanwhile runs on the pool: the caller goes back to its own work.
    {
        std::lock_guard lock(m_mutex);
        if (m_items.empty()) {
            m_draining = false;
            return;
        }
    }
    workPool()->start([self = shared_from_this()] { self->drain(); });
}

bool KWSerialQueue::isCurrent() const
{
    return t_currentQueue == this;
}

void KWSerialQueue::drain()
{
    const KWSerialQueue *previous = t_currentQueue;
    t_currentQueue = this;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_items.empty()) {
                m_draining = false;
                break;
            }
            work = std::move(m_items.front());
            m_items.pop_front();
        }
        work();
    }
    t_currentQueue = previous;
}
