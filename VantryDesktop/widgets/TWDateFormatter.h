#pragma once
// The date formatters of course and session dates: one shared formatter for session dates and times
// (today and yesterday named as such), the course dates in the desktop's date format, and a fixed English
// form for the course view's date checks.

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What dates are written and read in: the locale that writes them (its month words and digits) and the date
// formats the desktop set, which desktops set apart from the language (LANG=en_US.UTF-8 with
// LC_TIME=en_GB.UTF-8 writes and reads day-first).
struct TWDateConventions {
    QLocale locale;
    QString shortFormat;
    QString longFormat;
    // The locale whose month words the dates are read in first, the language's coming second: the date
    // formats' one, as on a desktop, whose locale takes its month words from LC_TIME with its formats. Empty
    // where that is the locale itself.
    std::optional<QLocale> monthWords;

    // A locale's own formats.
    static TWDateConventions of(const QLocale &locale);
    // A language with the date formats and month words of another locale.
    static TWDateConventions apart(const QLocale &language, const QLocale &dateFormats);
    // The desktop's: the program's locale, the system's unless one was set, whose date formats are the
    // system's (on Unix those of LC_TIME, not of the language), the short one the C library's where that
    // writes ISO dates.
    static TWDateConventions desktop();
    // These conventions with the short date the C library's LC_TIME writes (its strftime pattern, empty where
    // no locale is loaded) where Qt writes that date otherwise: ISO "%Y-%m-%d" for en_DK, which desktops set
    // for ISO dates and Qt writes "dd/MM/yyyy".
    TWDateConventions withCLibraryDateFormat(const QString &cDateFormat) const;
};

class TWDateFormatter {
public:
    enum class Style { None, Short, Medium };

    // Dates and times of sessions, in local time: one formatter for the whole process.
    static std::shared_ptr<TWDateFormatter> courseSessionDateFormatter();
    // Course start and end dates as shown and typed, in the desktop's date format; a new formatter on each
    // call.
    static std::shared_ptr<TWDateFormatter> courseDateFormatter();
    // "MMM dd, yyyy" in English whatever the user's language; a new formatter on each call.
    static std::shared_ptr<TWDateFormatter> nonLocalizedStringFromDateFormatter();

    // American English with its own date format, and the C locale with glibc's (month first), whose dates
    // keep the fixed forms they were drawn with; every other language, or either with another date format
    // set, writes its own.
    static bool writesAmericanDates(const TWDateConventions &conventions);
    static bool writesAmericanDates(const QLocale &locale)
    {
        return writesAmericanDates(TWDateConventions::of(locale));
    }

    // Where the formatters that were given no locale take the desktop's conventions from at each use
    // (TWDateConventions::desktop when empty); gives back the source it replaces.
    using ConventionsSource = std::function<TWDateConventions()>;
    static ConventionsSource setDesktopConventionsSource(ConventionsSource source);

    TWDateFormatter() = default;

    // The desktop's conventions (as they are at each use) unless a locale or conventions are set.
    TWDateConventions conventions() const;
    QLocale locale() const { return conventions().locale; }
    void setLocale(const QLocale &locale) { m_conventions = TWDateConventions::of(locale); }
    void setConventions(const TWDateConventions &conventions) { m_conventions = conventions; }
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
    // The date a text stands for (local time), invalid when the text is not one; then reason, when given,
    // says why in the user's language where the text comes close to a date (empty where it is none at all). A
    // date alone is read in the forms people type it (readEverydayDate) in the order of the pattern written,
    // then of the short date; an ISO date ("2027-02-03") in every language; an optional weekday before it,
    // which must be the date's.
    QDateTime dateFromString(const QString &text, QString *reason = nullptr) const;

    // A date typed as people write it, in the order of the conventions' short date (or of the patterns
    // given): day and month with or without their leading zeros, a month named or in digits, a four-digit
    // year from 1000 on, or a two-digit one (the one of the century around today) where the pattern writes
    // two digits or ends with its year; separated by the pattern's signs or the usual ".", "/", "-", "," with
    // or without spaces, in the locale's own digits or ASCII ones, with or without the invisible direction
    // marks. A month word is the month it names in the locale, an English one where it names no other month
    // there. Numbers alone typed with the signs of the language's own short date and not the format's, where
    // the two order them otherwise, are read in the language's order; with the signs of neither, in both,
    // refused where they name two days. Invalid for anything else, or a day that does not exist; reason as
    // for dateFromString.
    static QDate readEverydayDate(const QString &text, const TWDateConventions &conventions,
        const QStringList &patterns = QStringList(), QString *reason = nullptr);
    static QDate readEverydayDate(const QString &text, const QLocale &locale)
    {
        return readEverydayDate(text, TWDateConventions::of(locale));
    }
    // A year typed with two digits as one of the century around today: from 50 years back to 49 on.
    static int yearOfTwoDigits(int twoDigits);

private:
    QString datePattern(const TWDateConventions &conventions) const;
    QString timePattern(const QLocale &locale) const;

    std::optional<TWDateConventions> m_conventions;
    QString m_dateFormat;
    Style m_dateStyle = Style::None;
    Style m_timeStyle = Style::None;
    bool m_relative = false;
};
