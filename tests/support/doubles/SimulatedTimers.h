#pragma once
// Repeating timers on a simulated clock: current for the double's lifetime, they fire only when the test
// moves the clock on, each at its due times and all in the order of those times, so a minute of timers runs
// at once. A tick may destroy its own timer and schedule others; those count from the tick's time.

#include "dispatch/TimerSource.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class SimulatedTimers : public TimerSource {
public:
    SimulatedTimers() { TimerSource::setCurrent(this); }
    ~SimulatedTimers() override { TimerSource::setCurrent(nullptr); }
    SimulatedTimers(const SimulatedTimers &) = delete;
    SimulatedTimers &operator=(const SimulatedTimers &) = delete;

    RepeatingTimerPtr scheduledTimer(double seconds, std::function<void()> tick) override
    {
        auto entry = std::make_shared<Entry>();
        entry->interval = seconds;
        entry->due = m_now + step(seconds);
        entry->order = m_nextOrder++;
        entry->tick = std::move(tick);
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Seconds since the double was made.
    double now() const { return m_now; }
    // Runs every tick due up to now + seconds, in time order, and leaves the clock there.
    void advance(double seconds)
    {
        const double end = m_now + seconds;
        for (;;) {
            std::erase_if(m_entries, [](const std::shared_ptr<Entry> &entry) { return !entry->alive; });
            std::shared_ptr<Entry> next;
            for (const std::shared_ptr<Entry> &entry : m_entries) {
                if (entry->due <= end + kSlack
                    && (next == nullptr || entry->due < next->due
                        || (entry->due == next->due && entry->order < next->order)))
                    next = entry;
            }
            if (next == nullptr)
                break;
            m_now = std::max(m_now, next->due);
            next->due += step(next->interval);
            ++m_ticks;
            next->tick();
        }
        m_now = end;
    }
    // The timers not yet destroyed, and the ticks run so far.
    int liveTimers() const
    {
        return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
            [](const std::shared_ptr<Entry> &entry) { return entry->alive; }));
    }
    long long ticks() const { return m_ticks; }

private:
    // Sums of decimal intervals (0.01 + 0.01 ...) drift below the decimal ends tests advance to.
    static constexpr double kSlack = 1e-9;

    struct Entry {
        double interval = 0;
        double due = 0;
        unsigned long long order = 0;
        bool alive = true;
        std::function<void()> tick;
    };
    class Handle : public RepeatingTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry)
            : m_entry(std::move(entry))
        {
        }
        ~Handle() override { m_entry->alive = false; }
        double timeInterval() const override { return m_entry->interval; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    // A zero interval would fire forever within one instant, as an event loop's would between events.
    static double step(double interval) { return std::max(interval, 1e-3); }

    double m_now = 0;
    unsigned long long m_nextOrder = 0;
    long long m_ticks = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};
