#include "widgets/TWDateFormatter.h"

#include "core/VantryDate.h"

#include "bundle/Localizer.h"

#include <QRegularExpression>

namespace {

inline constexpr char kToday[] = "Today";
inline constexpr char kYesterday[] = "Yesterday";

// The medium date of a language: its long date without the weekday and with the month's short name
// ("MMM d, yyyy" in English).
QString mediumDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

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
        const QDate date = locale().toDate(trimmed, datePattern());
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    return locale().toDateTime(trimmed, datePattern() + QStringLiteral(", ") + timePattern());
}
