#pragma once
// A point in time as seconds since 1970-01-01 00:00:00 UTC, with the service's two reading rules.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

class VantryDate {
public:
    constexpr VantryDate() = default;
    constexpr explicit VantryDate(double secondsSince1970)
        : m_seconds(secondsSince1970)
    {
    }

    // The clock's time: the system's, unless a clock was set.
    static VantryDate now();
    // Replaces the clock behind now() for the whole process (tests fix or step time with it);
    // an empty function gives the system's clock back.
    static void setClock(std::function<VantryDate()> clock);
    // Milliseconds divided by 1000 in integer arithmetic, toward zero (-1500 gives -1 s).
    static constexpr VantryDate fromMillisecondsWholeSeconds(int64_t ms)
    {
        return VantryDate(double(ms / 1000));
    }
    // Milliseconds divided by 1000.0, keeping the fraction.
    static constexpr VantryDate fromMillisecondsExactSeconds(int64_t ms)
    {
        return VantryDate(double(ms) / 1000.0);
    }
    static VantryDate fromQDateTime(const QDateTime &dateTime);

    constexpr double timeIntervalSince1970() const { return m_seconds; }
    // What writers send: seconds times 1000.0, truncated toward zero.
    int64_t toMilliseconds() const;
    QDateTime toQDateTime() const;
    // "2026-12-08 07:05:44 +0000"
    QString description() const;

    constexpr auto operator<=>(const VantryDate &) const = default;

private:
    double m_seconds = 0;
};
