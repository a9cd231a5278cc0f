#include "widgets/TWDate.h"

namespace {

// A local time that the day skips (summer time's gap) stands for the start of that day.
QDateTime orStartOfDay(const QDateTime &moved, const QDate &day)
{
    return moved.isValid() || !day.isValid() ? moved : day.startOfDay();
}

} // namespace

QDateTime TWDate::calculateDaysFromDate(int days, const QDateTime &date)
{
    return orStartOfDay(date.addDays(days), date.date().addDays(days));
}

QDateTime TWDate::calculateOneYearFromDate(const QDateTime &date)
{
    return orStartOfDay(date.addYears(1), date.date().addYears(1));
}
