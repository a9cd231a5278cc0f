#include "widgets/TWDate.h"

QDateTime TWDate::calculateDaysFromDate(int days, const QDateTime &date)
{
    return date.addDays(days);
}

QDateTime TWDate::calculateOneYearFromDate(const QDateTime &date)
{
    return date.addYears(1);
}
