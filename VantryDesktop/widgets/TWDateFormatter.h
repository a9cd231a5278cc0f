#pragma once
// The date formatters of course and session dates: one shared formatter for session dates and times
// (today and yesterday named as such), the course dates in the user's language, and a fixed English form
// for the course view's date checks.

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TWDateFormatter {
public:
    enum class Style { None, Short, Medium };

    // Dates and times of sessions, in local time: one formatter for the whole process.
    static std::shared_ptr<TWDateFormatter> courseSessionDateFormatter();
    // Course start and end dates as shown and typed; a new formatter on each call.
    static std::shared_ptr<TWDateFormatter> courseDateFormatter();
    // "MMM dd, yyyy" in English whatever the user's language; a new formatter on each call.
    static std::shared_ptr<TWDateFormatter> nonLocalizedStringFromDateFormatter();

    // The program's own language and American English, whose dates keep the fixed forms they were drawn
    // with; every other language writes its own.
    static bool writesAmericanDates(const QLocale &locale);

    TWDateFormatter() = default;

    // The user's language (as it is at each use) unless a locale is set.
    QLocale locale() const { return m_locale.value_or(QLocale()); }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    // A fixed format takes the place of the styles.
    const QString &dateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString &format) { m_dateFormat = format; }
    Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style) { m_dateStyle = style; }
    Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style) { m_timeStyle = style; }
    bool doesRelativeDateFormatting() const { return m_relative; }
    void setDoesRelativeDateFormatting(bool relative) { m_relative = relative; }

    // The width of the widest text this formatter writes for a day of this year or the next.
    int widestDateWidth(const QFontMetrics &metrics) const;
    // The date in local time; an invalid date gives an empty text.
    QString stringFromDate(const QDateTime &date) const;
    // The date a text stands for (local time), invalid when the text is not one. A date alone is read as Qt
    // reads the pattern, else in the forms people of the language type it (readEverydayDate).
    QDateTime dateFromString(const QString &text) const;

    // A date typed as people of the language write it, in the order of the language's short date (or of the
    // patterns given): day and month with or without their leading zeros, a month named or in digits, a
    // two-digit year (the one of the century around today) or a four-digit one, separated by the language's
    // signs or the usual ".", "/", "-", "," with or without spaces, in the language's own digits or ASCII
    // ones, with or without the invisible direction marks. Invalid for anything else, or a day that does not
    // exist.
    static QDate readEverydayDate(
        const QString &text, const QLocale &locale, const QStringList &patterns = QStringList());
    // A year typed with two digits as one of the century around today: from 50 years back to 49 on.
    static int yearOfTwoDigits(int twoDigits);

private:
    QString datePattern() const;
    QString timePattern() const;

    std::optional<QLocale> m_locale;
    QString m_dateFormat;
    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
    bool m_relative = false;
};
