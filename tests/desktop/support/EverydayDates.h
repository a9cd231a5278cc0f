#pragma once
// The forms people of a language type a date in, made from the language's short date as Qt writes it: day
// and month with and without their leading zeros, a two- and a four-digit year, the pattern's signs with and
// without a space after them, the language's own digits and ASCII ones, with its direction marks and without.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace EverydayDates {

// The text with any script's decimal digits as ASCII ones.
inline QString asciiDigits(const QString &text)
{
    QString ascii;
    for (const uint code : text.toUcs4()) {
        const auto ucs4 = char32_t(code);
        if (QChar::category(ucs4) == QChar::Number_DecimalDigit)
            ascii += QChar(u'0' + QChar::digitValue(ucs4));
        else
            ascii += QString::fromUcs4(&ucs4, 1);
    }
    return ascii;
}

// The text without its invisible marks (left-to-right, right-to-left, Arabic letter mark).
inline QString withoutMarks(const QString &text)
{
    QString shown;
    for (const uint code : text.toUcs4()) {
        const auto ucs4 = char32_t(code);
        if (QChar::category(ucs4) != QChar::Other_Format)
            shown += QString::fromUcs4(&ucs4, 1);
    }
    return shown;
}

// The pattern with its day, month and year written as asked; spaced puts a space after each run of signs
// between two fields where the pattern has none.
inline QString variantOf(
    const QString &pattern, bool paddedDay, bool paddedMonth, bool wholeYear, bool spaced)
{
    QString variant;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype end = i + 1;
        if (c == u'\'') {
            while (end < pattern.size() && pattern.at(end) != u'\'')
                ++end;
            variant += pattern.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        while (end < pattern.size() && pattern.at(end) == c)
            ++end;
        const qsizetype run = end - i;
        if (c == u'd' && run <= 2)
            variant += paddedDay ? QStringLiteral("dd") : QStringLiteral("d");
        else if (c == u'M' && run <= 2)
            variant += paddedMonth ? QStringLiteral("MM") : QStringLiteral("M");
        else if (c == u'y')
            variant += wholeYear ? QStringLiteral("yyyy") : QStringLiteral("yy");
        else {
            variant += pattern.mid(i, run);
            if (spaced && !c.isLetter() && !c.isSpace() && end < pattern.size() && !pattern.at(end).isSpace()
                && pattern.at(end) != u'\'')
                variant += u' ';
        }
        i = end;
    }
    return variant;
}

// A pattern whose year stands before its day or month and is written whole: there a year of two digits is
// no form of a date, it could as well be a day.
inline bool writesYearFirstAndWhole(const QString &pattern)
{
    return pattern.contains(QStringLiteral("yyyy"))
        && pattern.lastIndexOf(u'y') < std::max(pattern.lastIndexOf(u'd'), pattern.lastIndexOf(u'M'));
}

// The forms with the years asked for: two digits (wholeYears holds false), four (true) or both.
inline QStringList everydayForms(
    const QLocale &locale, const QDate &date, std::initializer_list<bool> wholeYears = { false, true })
{
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QStringList forms;
    for (const bool paddedDay : { false, true })
        for (const bool paddedMonth : { false, true })
            for (const bool wholeYear : wholeYears)
                for (const bool spaced : { false, true }) {
                    const QString written = locale.toString(
                        date, variantOf(pattern, paddedDay, paddedMonth, wholeYear, spaced));
                    for (const QString &form : { written, asciiDigits(written), withoutMarks(written),
                             withoutMarks(asciiDigits(written)) })
                        forms.append(form);
                }
    forms.removeDuplicates();
    return forms;
}

// The forms a reader takes as the day: all but those with a year of two digits where the pattern writes its
// year first and whole.
inline QStringList takenForms(const QLocale &locale, const QDate &date)
{
    if (writesYearFirstAndWhole(locale.dateFormat(QLocale::ShortFormat)))
        return everydayForms(locale, date, { true });
    return everydayForms(locale, date);
}

} // namespace EverydayDates
