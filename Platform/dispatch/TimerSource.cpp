/*
 * Makes repeating timers from QTimer unless another source has been set. The current source is an
 * atomic pointer in which null stands for the event loop's source, so nothing has to be installed
 * at startup. Each timer object owns its QTimer and stops it when destroyed.
 */
#include "dispatch/TimerSource.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace {

class EventLoopTimer : public RepeatingTimer {
public:
    EventLoopTimer(double seconds, std::function<void()> tick)
        : m_interval(seconds)
        , m_timer(new QTimer)
    {
        // Intervals under the coarse timers' resolution would fire late by more than themselves.
        m_timer->setTimerType(seconds < 1.0 ? Qt::PreciseTimer : Qt::CoarseTimer);
        // Rounded to whole milliseconds: 0.0004 s becomes 0, which fires on each pass of the event
        // loop, and a negative interval is raised to 0 too.
        m_timer->setInterval(std::chrono::milliseconds(std::max<qint64>(0, std::llround(seconds * 1000.0))));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(tick));
        m_timer->start();
    }
    // A tick often replaces its own timer: the QTimer goes once its signal has returned.
    ~EventLoopTimer() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }
    double timeInterval() const override { return m_interval; }

private:
    const double m_interval;
    QTimer *m_timer;
};

class EventLoopTimerSource : public TimerSource {
public:
    RepeatingTimerPtr scheduledTimer(double seconds, std::function<void()> tick) override
    {
        return std::make_unique<EventLoopTimer>(seconds, std::move(tick));
    }
};

EventLoopTimerSource &eventLoopSource()
{
    static EventLoopTimerSource source;
    return source;
}

std::atomic<TimerSource *> g_current { nullptr };

} // namespace

TimerSource &TimerSource::current()
{
    // Loaded once, so the null test and the dereference see the same pointer even if setCurrent
    // runs in between.
    TimerSource *source = g_current.load();
    return source != nullptr ? *source : eventLoopSource();
}

void TimerSource::setCurrent(TimerSource *source)
{
    g_current.store(source);
}
