#include "core/VantryDate.h"

#include <QTimeZone>

#include <chrono>
#include <cmath>
#include <limits>

VantryDate VantryDate::now()
{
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
    return toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}
