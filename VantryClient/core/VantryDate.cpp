/*
 * Supplies the current time from a clock replaceable for the whole process, and converts times for
 * the service and for Qt. setClock fills one shared clock under a mutex, and now() copies it out.
 * Text is made through toQDateTime and that through toMilliseconds, so the truncation and clamping
 * there shape all three forms.
 */
#include "core/VantryDate.h"

#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

struct SettableClock {
    // Lets now() skip the mutex while no clock is set.
    std::atomic<bool> isSet = false;
    std::mutex mutex;
    std::function<VantryDate()> clock;
};

SettableClock &settableClock()
{
    static SettableClock instance;
    return instance;
}

} // namespace

void VantryDate::setClock(std::function<VantryDate()> clock)
{
    SettableClock &settable = settableClock();
    std::lock_guard lock(settable.mutex);
    // Read before the move below, which leaves clock unspecified.
    settable.isSet = bool(clock);
    settable.clock = std::move(clock);
}

VantryDate VantryDate::now()
{
    SettableClock &settable = settableClock();
    if (settable.isSet) {
        std::function<VantryDate()> clock;
        {
            std::lock_guard lock(settable.mutex);
            clock = settable.clock;
        }
        // Called outside the lock, so a clock may itself ask for the time or be replaced meanwhile.
        if (clock)
            return clock();
    }
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return VantryDate(std::chrono::duration<double>(since).count());
}

VantryDate VantryDate::fromQDateTime(const QDateTime &dateTime)
{
    return VantryDate(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

int64_t VantryDate::toMilliseconds() const
{
    const double ms = std::trunc(m_seconds * 1000.0);
    // Out-of-range values would be undefined behaviour in the cast; clamp them instead.
    if (!(ms == ms))
        return 0;
    // Just under 2^63 (about 9.223e18), so whatever passes both bounds fits the cast.
    if (ms >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (ms <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(ms);
}

QDateTime VantryDate::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMilliseconds(), QTimeZone::utc());
}

QString VantryDate::description() const
{
    // The +0000 is fixed text, true because toQDateTime gives UTC.
    return toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}
