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
};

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
            fields.literals += (end == i + 1 ? QStringLiteral("'") : pattern.mid(i + 1, end - i - 1)) + u' ';
            i = end + 1;
            continue;
        }
        qsizetype run = i;
        while (run < pattern.size() && pattern.at(run) == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'y') {
            // "ddd" and "dddd" name the weekday, which no short date of Qt's writes.
            if (c != u'd' || run - i <= 2)
                fields.order += c;
        } else if (!c.isLetter() || c.unicode() > 127) {
            // Only ASCII letters are the pattern's codes: "年" is written as it stands.
            fields.literals += pattern.mid(i, run - i) + u' ';
        }
        i = run;
    }
    return fields;
}

enum class TokenKind { Number, Word, Separator };
struct Token {
    TokenKind kind;
    QString text;
};

// The text as read: the invisible marks (direction, joiners) left out, any script's decimal digits as ASCII
// ones and every space as a plain one, cut into numbers, words and the signs between them.
QList<Token> tokensOf(const QString &text)
{
    QList<Token> tokens;
    const auto append = [&tokens](TokenKind kind, const QString &part) {
        if (kind != TokenKind::Separator && !tokens.isEmpty() && tokens.last().kind == kind)
            tokens.last().text += part;
        else
            tokens.append({ kind, part });
    };
    for (const uint code : text.toUcs4()) {
        const auto ucs4 = char32_t(code);
        const QChar::Category category = QChar::category(ucs4);
        if (category == QChar::Other_Format)
            continue;
        if (category == QChar::Number_DecimalDigit && QChar::digitValue(ucs4) >= 0)
            append(TokenKind::Number, QString(QChar(u'0' + QChar::digitValue(ucs4))));
        else if (QChar::isLetter(ucs4) || QChar::isMark(ucs4))
            append(TokenKind::Word, QString::fromUcs4(&ucs4, 1));
        else
            append(TokenKind::Separator,
                QChar::isSpace(ucs4) ? QStringLiteral(" ") : QString::fromUcs4(&ucs4, 1));
    }
    return tokens;
}

// A word as compared: its letters alone, in their folded case.
QString folded(const QString &word)
{
    QString letters;
    for (const Token &token : tokensOf(word))
        if (token.kind == TokenKind::Word)
            letters += token.text;
    return letters.toCaseFolded();
}

// The month a word names in the language (its long or short name, as it stands alone or in a date), or 0.
int monthNamed(const QString &word, const QLocale &locale)
{
    const QString typed = folded(word);
    for (int month = 1; month <= 12; ++month) {
        for (const QString &name :
            { locale.monthName(month, QLocale::LongFormat), locale.monthName(month, QLocale::ShortFormat),
                locale.standaloneMonthName(month, QLocale::LongFormat),
                locale.standaloneMonthName(month, QLocale::ShortFormat) }) {
            if (!name.isEmpty() && folded(name) == typed)
                return month;
        }
    }
    return 0;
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
    for (const Token &token : tokens) {
        switch (token.kind) {
        case TokenKind::Number:
            numbers.append(token.text);
            break;
        case TokenKind::Word:
            if (literalWords.contains(token.text.toCaseFolded()))
                break;
            if (namedMonth != 0)
                return QDate();
            namedMonth = monthNamed(token.text, locale);
            if (namedMonth == 0)
                return QDate();
            break;
        case TokenKind::Separator:
            if (token.text != u' ' && !QStringLiteral("./-,").contains(token.text)
                && !fields.literals.contains(token.text))
                return QDate();
            break;
        }
    }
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
            if (number.size() != 2 && number.size() != 4)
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
