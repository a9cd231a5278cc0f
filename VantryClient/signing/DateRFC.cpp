/*
 * Writes a date as RFC 1123 text, reads one back from three forms, and tells the local zone's
 * offset. Reading matches the text against one pattern after another, looks the names up in the
 * tables below and hands the numbers to makeDate(), which checks them and shifts them to GMT.
 * Writing indexes the same tables, so names stay English in both directions.
 */
#include "signing/DateRFC.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstdlib>

namespace {

// Monday comes first because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday, and the
// writer indexes with that number less one.
const char *const kDayNames[7] = { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
const char *const kLongDayNames[7]
    = { "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday" };
const char *const kMonthNames[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

int indexOf(const char *const *names, int count, const QString &name)
{
    for (int i = 0; i < count; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isDayName(const QString &name)
{
    // The name only has to be a known one; whether it is the right weekday for the date is not
    // compared.
    return indexOf(kDayNames, 7, name) >= 0 || indexOf(kLongDayNames, 7, name) >= 0;
}

// Offset of a zone text in seconds east of GMT: the GMT names or a numeric "+hhmm".
std::optional<int> zoneOffset(const QString &zone)
{
    static const QRegularExpression numeric(QStringLiteral("^([+-])(\\d{2})(\\d{2})$"));
    if (zone.compare(QLatin1String("GMT"), Qt::CaseInsensitive) == 0
        || zone.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0
        || zone.compare(QLatin1String("UT"), Qt::CaseInsensitive) == 0 || zone == QLatin1String("Z"))
        return 0;
    const QRegularExpressionMatch m = numeric.match(zone);
    if (!m.hasMatch())
        return std::nullopt;
    // "-0330" gives 3 * 3600 + 30 * 60 = 12600 here and is returned as -12600.
    const int seconds = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    return m.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

// A two-digit year falls within the 80 years before and the 20 after the current year.
int fullYear(int twoDigits)
{
    const int now = QDate::currentDate().year();
    // In 2026, 46 stays 2046 while 47 goes back to 1947. The other correction matters late in a
    // century: in 2090, 05 first gives 2005 and then becomes 2105.
    int year = now - now % 100 + twoDigits;
    if (year > now + 20)
        year -= 100;
    else if (year <= now - 80)
        year += 100;
    return year;
}

std::optional<VantryDate> makeDate(int year, int month, int day, int hour, int minute, int second, int offset)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The patterns check only the count of digits, so 31 February or hour 25 is refused here. A
    // leap second written as 60 is refused too.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime gmt(date, time, Qt::UTC);
    // The offset is east of GMT and so is subtracted: 07:05:44 at "+0100" is 06:05:44 GMT.
    return VantryDate(double(gmt.toSecsSinceEpoch() - offset));
}

} // namespace

QString DateRFC::rfc1123String(const VantryDate &date)
{
    // Rounding down keeps times before 1970 in order: -0.0005 seconds becomes -1 ms and prints as
    // 23:59:59 of 31 December 1969, where a plain cast would give midnight of 1 January.
    const auto ms = int64_t(std::floor(date.timeIntervalSince1970() * 1000.0));
    const QDateTime gmt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // Built by hand so that no locale can change the names.
    return QStringLiteral("%1, %2 %3 %4 %5 GMT")
        .arg(QLatin1String(kDayNames[gmt.date().dayOfWeek() - 1]))
        .arg(gmt.date().day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonthNames[gmt.date().month() - 1]))
        .arg(gmt.date().year(), 4, 10, QLatin1Char('0'))
        .arg(gmt.time().toString(QStringLiteral("HH:mm:ss")));
}

std::optional<VantryDate> DateRFC::dateFromRFC1123(const QString &text)
{
    static const QRegularExpression rfc1123(
        QStringLiteral("^\\s*([A-Za-z]{3}),\\s*(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{1,2}):(\\d{2})"
                       ":(\\d{2})\\s+(\\S+)\\s*$"));
    static const QRegularExpression rfc850(
        QStringLiteral("^\\s*([A-Za-z]+),\\s*(\\d{1,2})-([A-Za-z]{3})-(\\d{2})\\s+(\\d{1,2}):(\\d{2}):(\\d{2}"
                       ")\\s+(\\S+)\\s*$"));
    static const QRegularExpression asctime(
        QStringLiteral("^\\s*([A-Za-z]{3})\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{1,2}):(\\d{2}):(\\d{2})\\s+"
                       "(\\d{4})\\s*$"));

    // These two patterns number their groups alike (day name, day, month, year, time, zone), so
    // one loop reads both. asctime has its year last and no zone, and is read separately below.
    for (const QRegularExpression *form : { &rfc1123, &rfc850 }) {
        const QRegularExpressionMatch m = form->match(text);
        if (!m.hasMatch() || !isDayName(m.captured(1)))
            continue;
        const int month = indexOf(kMonthNames, 12, m.captured(3));
        const std::optional<int> offset = zoneOffset(m.captured(8));
        // An unknown month or zone only rules out this form. Once the names are known, the answer
        // of makeDate() is final, even when it is nothing.
        if (month < 0 || !offset)
            continue;
        const int year = form == &rfc850 ? fullYear(m.captured(4).toInt()) : m.captured(4).toInt();
        return makeDate(year, month + 1, m.captured(2).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
            m.captured(7).toInt(), *offset);
    }
    const QRegularExpressionMatch m = asctime.match(text);
    if (!m.hasMatch() || !isDayName(m.captured(1)))
        return std::nullopt;
    const int month = indexOf(kMonthNames, 12, m.captured(2));
    if (month < 0)
        return std::nullopt;
    return makeDate(m.captured(7).toInt(), month + 1, m.captured(3).toInt(), m.captured(4).toInt(),
        m.captured(5).toInt(), m.captured(6).toInt(), 0);
}

QString DateRFC::currentUTCOffset()
{
    const long hours = QDateTime::currentDateTime().offsetFromUtc() / 3600;
    // The sign is written apart from the number so that the zero padding applies to the digits
    // alone: -3 becomes "-03:00".
    if (hours < 0)
        return QStringLiteral("-%1:00").arg(-hours, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:00").arg(hours, 2, 10, QLatin1Char('0'));
}

QString DateRFC::utcOffsetForDate(const VantryDate &date)
{
    const auto ms = int64_t(std::floor(date.timeIntervalSince1970() * 1000.0));
    // This is the offset in force at the date itself, so daylight saving time follows the date and
    // not the present day.
    const int offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
    // The sign is taken off before the division and put back at the end. Half an hour west is
    // -1800 seconds, whose hours are 0, so the sign would otherwise be lost.
    const int magnitude = std::abs(offset);
    const QString text
        = QStringLiteral("%1:%2").arg(magnitude / 3600).arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
    return offset < 0 ? u'-' + text : text;
}
