#include "widgets/TWDateFormatter.h"

#include "core/VantryDate.h"

#include "bundle/Localizer.h"

#include <algorithm>

namespace {

inline constexpr char kToday[] = "Today";
inline constexpr char kYesterday[] = "Yesterday";

// The medium date of a language: American English keeps the short month name before the day ("Mar 5, 2016");
// every other language writes its own short date whole. Its long date is no source: the weekday sits in it
// with the language's own words and signs around it ("2026. május 3., vasárnap", "วันอาทิตย์ที่ 3"), which no
// cut takes out cleanly.
QString mediumDateFormat(const QLocale &locale)
{
    if (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates)
        return QStringLiteral("MMM d, yyyy");
    return locale.dateFormat(QLocale::ShortFormat);
}

bool hasTwoDigitYear(const QString &pattern)
{
    return pattern.contains(QStringLiteral("yy")) && !pattern.contains(QStringLiteral("yyyy"));
}

// Qt reads a two-digit year as one of the 1900s; a course date is one near today, so "15.03.27" is 2027.
QDate inNearestCentury(const QDate &date)
{
    if (!date.isValid())
        return date;
    const int thisYear = VantryDate::now().toQDateTime().toLocalTime().date().year();
    int year = date.year();
    while (year < thisYear - 50)
        year += 100;
    return QDate(year, date.month(), date.day());
}

} // namespace

bool TWDateFormatter::writesAmericanDates(const QLocale &locale)
{
    return locale.language() == QLocale::C
        || (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates);
}

std::shared_ptr<TWDateFormatter> TWDateFormatter::courseSessionDateFormatter()
{
    static const std::shared_ptr<TWDateFormatter> shared = [] {
        auto formatter = std::make_shared<TWDateFormatter>();
        formatter->setDoesRelativeDateFormatting(true);
        formatter->setDateStyle(Style::Short);
        formatter->setTimeStyle(Style::Short);
        return formatter;
    }();
    return shared;
}

std::shared_ptr<TWDateFormatter> TWDateFormatter::courseDateFormatter()
{
    auto formatter = std::make_shared<TWDateFormatter>();
    formatter->setDateStyle(Style::Medium);
    return formatter;
}

std::shared_ptr<TWDateFormatter> TWDateFormatter::nonLocalizedStringFromDateFormatter()
{
    auto formatter = std::make_shared<TWDateFormatter>();
    // The C locale writes English month names, as the fixed POSIX locale does.
    formatter->setLocale(QLocale::c());
    formatter->setDateFormat(QStringLiteral("MMM dd, yyyy"));
    return formatter;
}

QString TWDateFormatter::datePattern() const
{
    switch (m_dateStyle) {
    case Style::None:
        return QString();
    case Style::Short:
        return locale().dateFormat(QLocale::ShortFormat);
    case Style::Medium:
        return mediumDateFormat(locale());
    }
    return QString();
}

int TWDateFormatter::widestDateWidth(const QFontMetrics &metrics) const
{
    // Every day of this year and the next: each month's name, each day's and month's digits.
    const QDate first(VantryDate::now().toQDateTime().toLocalTime().date().year(), 1, 1);
    int widest = 0;
    for (QDate day = first; day < first.addYears(2); day = day.addDays(1))
        widest = std::max(widest, metrics.horizontalAdvance(stringFromDate(day.startOfDay())));
    return widest;
}

QString TWDateFormatter::timePattern() const
{
    return m_timeStyle == Style::None ? QString() : locale().timeFormat(QLocale::ShortFormat);
}

QString TWDateFormatter::stringFromDate(const QDateTime &date) const
{
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    if (!m_dateFormat.isEmpty())
        return locale().toString(local, m_dateFormat);

    QString datePart = locale().toString(local.date(), datePattern());
    if (m_relative && m_dateStyle != Style::None) {
        const QDate today = VantryDate::now().toQDateTime().toLocalTime().date();
        if (local.date() == today)
            datePart = Localizer::localizedString(QString::fromUtf8(kToday));
        else if (local.date() == today.addDays(-1))
            datePart = Localizer::localizedString(QString::fromUtf8(kYesterday));
    }
    const QString timePart = locale().toString(local.time(), timePattern());
    if (datePart.isEmpty() || timePart.isEmpty())
        return datePart + timePart;
    return datePart + QStringLiteral(", ") + timePart;
}

QDateTime TWDateFormatter::dateFromString(const QString &text) const
{
    const QString trimmed = text.trimmed();
    // A date alone stands for the start of its day: where summer time begins at midnight (Chile, the Azores)
    // that day has no 00:00, and a day read as midnight would be no day at all.
    if (!m_dateFormat.isEmpty()) {
        const QDateTime parsed = locale().toDateTime(trimmed, m_dateFormat);
        if (parsed.isValid())
            return parsed;
        const QDate date = locale().toDate(trimmed, m_dateFormat);
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    if (m_timeStyle == Style::None) {
        const QString pattern = datePattern();
        QDate date = locale().toDate(trimmed, pattern);
        if (hasTwoDigitYear(pattern)) {
            // The year as the language writes it, or typed out whole.
            date = date.isValid() ? inNearestCentury(date)
                                  : locale().toDate(trimmed,
                                      QString(pattern).replace(QStringLiteral("yy"), QStringLiteral("yyyy")));
        }
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    return locale().toDateTime(trimmed, datePattern() + QStringLiteral(", ") + timePattern());
}
