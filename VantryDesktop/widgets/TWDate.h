#pragma once
// Calendar arithmetic on dates in the local time zone (Gregorian calendar): default and minimum course
// dates.

#include <QDateTime>

class TWDate {
public:
    // date plus days calendar days (negative goes back), at the same local time of day.
    static QDateTime calculateDaysFromDate(int days, const QDateTime &date);
    // The same date one calendar year later (29 February becomes 28 February).
    static QDateTime calculateOneYearFromDate(const QDateTime &date);
};
