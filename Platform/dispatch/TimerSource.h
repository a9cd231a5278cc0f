#pragma once
// Repeating timers on the main thread, made through one replaceable source: the event loop's timers in
// the program, a simulated clock's in tests and benchmarks, where a minute of timers runs in no time.

#include <QtGlobal>

#include <functional>
#include <memory>

class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    // Seconds between two ticks, as scheduled.
    virtual double timeInterval() const = 0;
};
// Destroying the timer stops it: no tick runs after that, not even one already due.
using RepeatingTimerPtr = std::unique_ptr<RepeatingTimer>;

class TimerSource {
public:
    virtual ~TimerSource() = default;
    // Calls tick every `seconds` (first after one interval) on the main thread until the timer is destroyed;
    // a tick may destroy its own timer and schedule another.
    virtual RepeatingTimerPtr scheduledTimer(double seconds, std::function<void()> tick) = 0;

    // The source timers come from now: the event loop's unless a test set one.
    static TimerSource &current();
    // Null gives the event loop's back; the caller keeps the source alive while it is current.
    static void setCurrent(TimerSource *source);
};
