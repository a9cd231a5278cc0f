#pragma once
// The queue between the station's thread, which appends one item at a time, and the
// thread that takes everything queued once per pass. A pass waits for more items unless
// enough are queued; the wait adapts to how many items the passes take.

#include <Poco/Condition.h>
#include <Poco/Mutex.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

template <typename T> class ThresholdQueue {
public:
    struct Pass {
        std::vector<T> items;
        bool timedOut = false; // the pass waited its whole wait without a wake-up
    };

    ThresholdQueue(std::size_t threshold, std::size_t maxBatch, double minFactor, double maxFactor)
        : m_threshold(threshold)
        , m_maxBatch(maxBatch)
        , m_minFactor(minFactor)
        , m_waitFactor(minFactor)
        , m_maxFactor(maxFactor)
    {
    }

    // Appends an item; wakes the waiting pass once the threshold is reached.
    void enque(T item)
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        m_items.push_back(std::move(item));
        ++m_count;
        if (m_count >= m_threshold)
            m_condition.signal();
    }

    // Ends the current wait now, or the next one at once when no pass is waiting, so
    // that a wake-up that comes while the taker is busy isn't lost.
    void wake()
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        m_wakePending = true;
        m_condition.signal();
    }

    // One pass: waits up to waitMilliseconds() unless the threshold is reached, a wake-up
    // is pending or stopRequested() holds, then takes the whole list.
    template <typename StopPredicate> Pass take(StopPredicate stopRequested)
    {
        return takePass(stopRequested, false);
    }

    // As take(), but the items stay in the taker's hand until handBack(): a drain() meanwhile waits
    // for that, so that what the taker does with them before handing back (under a lock of its own)
    // is done before the drain returns.
    template <typename StopPredicate> Pass takeInHand(StopPredicate stopRequested)
    {
        return takePass(stopRequested, true);
    }

    void handBack()
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (!m_inHand)
            return;
        m_inHand = false;
        m_handedBack.broadcast();
    }

    // Takes every item queued now, without waiting for more (only for a pass in hand). waitingForHand, when
    // given, is called (under the queue's lock, so before the hand can come back) when a pass is in hand.
    std::vector<T> drain(void (*waitingForHand)() = nullptr)
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        if (m_inHand && waitingForHand != nullptr)
            waitingForHand();
        while (m_inHand)
            m_handedBack.wait(m_mutex);
        std::vector<T> items;
        items.swap(m_items);
        m_count = 0;
        return items;
    }

    // Adapts the wait to the size n of the pass just taken: r = n / threshold; passes
    // over 1.05 × threshold lengthen it, passes under 0.95 × threshold shorten it, each by
    // r clamped to [0.9, 5.0], within the factor bounds.
    void adjust_threshold(std::size_t batchSize)
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        const double r = static_cast<double>(batchSize) / static_cast<double>(m_threshold);
        const double c = std::clamp(r, 0.9, 5.0);
        if (r > 1.05)
            m_waitFactor = std::min(c * m_waitFactor, m_maxFactor);
        else if (r < 0.95)
            m_waitFactor = std::max(c * m_waitFactor, m_minFactor);
    }

    long waitMilliseconds() const
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        return waitMillisecondsLocked();
    }

    double waitFactor() const
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        return m_waitFactor;
    }

    std::size_t maxBatch() const { return m_maxBatch; }

private:
    template <typename StopPredicate> Pass takePass(StopPredicate stopRequested, bool inHand)
    {
        Poco::FastMutex::ScopedLock lock(m_mutex);
        Pass pass;
        if (m_count < m_threshold && !m_wakePending && !stopRequested())
            pass.timedOut = !m_condition.tryWait(m_mutex, waitMillisecondsLocked());
        m_wakePending = false;
        pass.items.swap(m_items);
        m_count = 0;
        m_inHand = inHand && !pass.items.empty();
        return pass;
    }

    long waitMillisecondsLocked() const { return std::lround(m_waitFactor * 1000.0); }

    mutable Poco::FastMutex m_mutex;
    Poco::Condition m_condition;
    Poco::Condition m_handedBack;
    bool m_inHand = false; // a pass taken by takeInHand() and not handed back yet
    std::vector<T> m_items;
    std::size_t m_count = 0;
    const std::size_t m_threshold;
    const std::size_t m_maxBatch;
    const double m_minFactor;
    double m_waitFactor;
    const double m_maxFactor;
    bool m_wakePending = false;
};
