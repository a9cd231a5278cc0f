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
    if (!date.isValid() || date.year() < 1900 || date.year() > 1999)
        return date;
    return QDate(TWDateFormatter::yearOfTwoDigits(date.year() - 1900), date.month(), date.day());
}

// What a date pattern asks for, in its order: 'd' the day, 'M' the month, 'y' the year.
struct PatternFields {
    QString order;
    // The signs and words the pattern writes around its fields ("г" of a Bulgarian date), a space between
    // two.
    QString literals;
    // The signs alone (no letters, no spaces) the pattern writes before its first field, between two and
    // after its last: "." after a Hungarian date.
    QStringList signRuns { QString() };
};

// The signs of a text: what is neither letter, digit, space nor invisible mark.
QString signsOf(const QString &text)
{
    QString signs;
    for (const uint code : text.toUcs4()) {
        const auto ucs4 = char32_t(code);
        if (!QChar::isLetterOrNumber(ucs4) && !QChar::isMark(ucs4) && !QChar::isSpace(ucs4)
            && QChar::category(ucs4) != QChar::Other_Format)
            signs += QString::fromUcs4(&ucs4, 1);
    }
    return signs;
}

PatternFields fieldsOf(const QString &pattern)
{
    PatternFields fields;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // Quoted text, where two quotes stand for one.
            qsizetype end = i + 1;
            while (end < pattern.size() && pattern.at(end) != u'\'')
                ++end;
            const QString quoted = end == i + 1 ? QStringLiteral("'") : pattern.mid(i + 1, end - i - 1);
            fields.literals += quoted + u' ';
            fields.signRuns.last() += signsOf(quoted);
            i = end + 1;
            continue;
        }
        qsizetype run = i;
        while (run < pattern.size() && pattern.at(run) == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'y') {
            // "ddd" and "dddd" name the weekday, which no short date of Qt's writes.
            if (c != u'd' || run - i <= 2) {
                fields.order += c;
                fields.signRuns.append(QString());
            }
        } else if (!c.isLetter() || c.unicode() > 127) {
            // Only ASCII letters are the pattern's codes: "年" is written as it stands.
            fields.literals += pattern.mid(i, run - i) + u' ';
            fields.signRuns.last() += signsOf(pattern.mid(i, run - i));
        }
        i = run;
    }
    return fields;
}

enum class TokenKind { Number, Word, Separator };
struct Token {
    TokenKind kind;
    QString text;
    // A number's digits as typed come from one script: its zero, or 0 where they do not.
    char32_t zero = 0;
};

// The text as read: the invisible marks (direction, joiners) left out, any script's decimal digits as ASCII
// ones and every space as a plain one, cut into numbers, words and the signs between them.
QList<Token> tokensOf(const QString &text)
{
    QList<Token> tokens;
    const auto append = [&tokens](TokenKind kind, const QString &part, char32_t zero = 0) {
        if (kind != TokenKind::Separator && !tokens.isEmpty() && tokens.last().kind == kind) {
            tokens.last().text += part;
            if (tokens.last().zero != zero)
                tokens.last().zero = 0;
        } else {
            tokens.append({ kind, part, zero });
        }
    };
    for (const uint code : text.toUcs4()) {
        const auto ucs4 = char32_t(code);
        const QChar::Category category = QChar::category(ucs4);
        if (category == QChar::Other_Format)
            continue;
        if (category == QChar::Number_DecimalDigit && QChar::digitValue(ucs4) >= 0)
            append(TokenKind::Number, QString(QChar(u'0' + QChar::digitValue(ucs4))),
                ucs4 - char32_t(QChar::digitValue(ucs4)));
        else if (QChar::isLetter(ucs4) || QChar::isMark(ucs4))
            append(TokenKind::Word, QString::fromUcs4(&ucs4, 1));
        else
            append(TokenKind::Separator,
                QChar::isSpace(ucs4) ? QStringLiteral(" ") : QString::fromUcs4(&ucs4, 1));
    }
    return tokens;
}

// A word as compared: its letters and digits, in their folded case. The digits count: every month of a
// language may share its word ("tháng 3", "M03", "3月"), which then names none of them.
QString folded(const QString &word)
{
    QString letters;
    for (const Token &token : tokensOf(word))
        if (token.kind != TokenKind::Separator)
            letters += token.text;
    return letters.toCaseFolded();
}

// The month a word names in the language (its long or short name, as it stands alone or in a date), or 0.
int monthNamed(const QString &word, const QLocale &locale)
{
    const QString typed = folded(word);
    int named = 0;
    for (int month = 1; month <= 12; ++month) {
        for (const QString &name :
            { locale.monthName(month, QLocale::LongFormat), locale.monthName(month, QLocale::ShortFormat),
                locale.standaloneMonthName(month, QLocale::LongFormat),
                locale.standaloneMonthName(month, QLocale::ShortFormat) }) {
            if (name.isEmpty() || folded(name) != typed)
                continue;
            // A word two months share names neither.
            if (named != 0 && named != month)
                return 0;
            named = month;
        }
    }
    return named;
}

QDate readInOrder(const QList<Token> &tokens, const QLocale &locale, const PatternFields &fields)
{
    if (fields.order.size() != 3 || !fields.order.contains(u'd') || !fields.order.contains(u'M')
        || !fields.order.contains(u'y'))
        return QDate();
    QStringList literalWords;
    for (const Token &token : tokensOf(fields.literals))
        if (token.kind == TokenKind::Word)
            literalWords.append(token.text.toCaseFolded());
    QStringList numbers;
    int namedMonth = 0;
    // The signs typed since the last field: before the first, none but the pattern's own; between two, one
    // sign (spaces around it are free) or the pattern's own run; after the last, none but the pattern's own.
    QString signs;
    qsizetype fieldsRead = 0;
    const auto signsFit = [&fields, &signs, &fieldsRead](bool last) {
        if (!last && fieldsRead > 0 && signs.size() <= 1)
            return true;
        return signs.isEmpty() || signs == fields.signRuns.value(last ? fields.order.size() : fieldsRead)
            || (!last && fieldsRead > 0 && fields.signRuns.mid(1, fields.order.size() - 1).contains(signs));
    };
    for (const Token &token : tokens) {
        if (token.kind == TokenKind::Separator) {
            if (token.text != u' ' && !QStringLiteral("./-,").contains(token.text)
                && !fields.literals.contains(token.text))
                return QDate();
            if (token.text != u' ')
                signs += token.text;
            continue;
        }
        if (token.kind == TokenKind::Word && literalWords.contains(token.text.toCaseFolded()))
            continue;
        if (!signsFit(false))
            return QDate();
        signs.clear();
        ++fieldsRead;
        if (token.kind == TokenKind::Number) {
            if (token.zero == 0)
                return QDate();
            numbers.append(token.text);
            continue;
        }
        if (namedMonth != 0)
            return QDate();
        namedMonth = monthNamed(token.text, locale);
        if (namedMonth == 0)
            return QDate();
    }
    if (!signsFit(true))
        return QDate();
    QString numbered = fields.order;
    if (namedMonth != 0)
        numbered.remove(u'M');
    if (numbers.size() != numbered.size())
        return QDate();
    int day = 0;
    int month = namedMonth;
    int year = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString &number = numbers.at(i);
        const int value = number.toInt();
        switch (numbered.at(i).unicode()) {
        case u'd':
            if (number.size() > 2)
                return QDate();
            day = value;
            break;
        case u'M':
            if (number.size() > 2)
                return QDate();
            month = value;
            break;
        default:
            // A whole year is one of the last thousand and more: "0027" is no year 27.
            if ((number.size() != 2 && number.size() != 4) || (number.size() == 4 && value < 1000))
                return QDate();
            year = number.size() == 2 ? TWDateFormatter::yearOfTwoDigits(value) : value;
            break;
        }
    }
    return QDate(year, month, day);
}

} // namespace

int TWDateFormatter::yearOfTwoDigits(int twoDigits)
{
    const int thisYear = VantryDate::now().toQDateTime().toLocalTime().date().year();
    int year = 1900 + twoDigits;
    while (year < thisYear - 50)
        year += 100;
    return year;
}

QDate TWDateFormatter::readEverydayDate(
    const QString &text, const QLocale &locale, const QStringList &patterns)
{
    const QList<Token> tokens = tokensOf(text);
    // The words the language's long date writes around its numbers ("2027年2月3日") may be typed with the
    // short date's order; its order itself is not taken, so that no text reads as two different days.
    const QString longWords = fieldsOf(locale.dateFormat(QLocale::LongFormat)).literals;
    for (const QString &pattern :
        patterns.isEmpty() ? QStringList { locale.dateFormat(QLocale::ShortFormat) } : patterns) {
        PatternFields fields = fieldsOf(pattern);
        fields.literals += longWords;
        const QDate date = readInOrder(tokens, locale, fields);
        if (date.isValid())
            return date;
    }
    return QDate();
}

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
        // Qt reads only the pattern as written, with its leading zeros and in ASCII or BMP digits: "14.6.27",
        // "2027. 2. 3." or a Chakma date the program wrote itself would be no date at all.
        if (!date.isValid())
            date
                = readEverydayDate(trimmed, locale(), { pattern, locale().dateFormat(QLocale::ShortFormat) });
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    return locale().toDateTime(trimmed, datePattern() + QStringLiteral(", ") + timePattern());
}
