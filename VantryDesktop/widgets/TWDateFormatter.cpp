#include "widgets/TWDateFormatter.h"

#include "core/VantryDate.h"

#include "bundle/Localizer.h"

#include <algorithm>
#include <utility>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace {

inline constexpr char kToday[] = "Today";
inline constexpr char kYesterday[] = "Yesterday";

// Why a text that comes close to a date is none.
inline constexpr char kNoSuchDayReason[] = "That day does not exist.";
inline constexpr char kYearReason[] = "The year must have four digits, from 1000 on.";
inline constexpr char kTwoDigitYearReason[]
    = "This date format writes the year with four digits: type it whole, or a day could be read as the year.";
inline constexpr char kSignReason[] = "A date has no plus or minus sign before its numbers.";
inline constexpr char kScriptsReason[] = "Each number must be typed in one kind of digits.";
inline constexpr char kMonthClashReason[] = "This month word names one month in the date format and another "
                                            "in the language: type the month in digits.";
inline constexpr char kTwoOrdersReason[]
    = "These numbers name one day in the order of your date format and another in your language's: type the "
      "date with your date format's signs, or name the month.";
inline constexpr char kWeekdayReasonFormat[] = "That date is no %1.";

TWDateFormatter::ConventionsSource &desktopConventionsSource()
{
    static TWDateFormatter::ConventionsSource source;
    return source;
}

// American English as it writes its own dates: a desktop may have set another date format under the language.
// The C locale counts as American where its own date format is set (formatsOf gives it the American ones).
bool americanConventions(const TWDateConventions &conventions)
{
    static const QString americanShortFormat
        = QLocale(QLocale::English, QLocale::UnitedStates).dateFormat(QLocale::ShortFormat);
    const QLocale &locale = conventions.locale;
    return (locale.language() == QLocale::C
               || (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates))
        && conventions.shortFormat == americanShortFormat;
}

// A locale's short and long date formats. Qt's C locale writes "d MMM yyyy", day first, where glibc's writes
// "%m/%d/%y" and the program its fixed American forms: read by Qt's, "3/04/2027" written for 4 March would be
// 3 April. So the C and POSIX locales (LANG=C.UTF-8, or LC_TIME alone) have American English's formats, one
// order for reading and writing. No other locale has both of Qt's C formats.
std::pair<QString, QString> formatsOf(const QLocale &locale)
{
    const QLocale c = QLocale::c();
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    if (shortFormat != c.dateFormat(QLocale::ShortFormat) || longFormat != c.dateFormat(QLocale::LongFormat))
        return { shortFormat, longFormat };
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    return { american.dateFormat(QLocale::ShortFormat), american.dateFormat(QLocale::LongFormat) };
}

// The medium date: American English keeps the short month name before the day ("Mar 5, 2016"); everywhere
// else the desktop's short date is written whole. The long date is no source: the weekday sits in it with the
// language's own words and signs around it ("2026. május 3., vasárnap", "วันอาทิตย์ที่ 3"), which no cut
// takes out cleanly.
QString mediumDateFormat(const TWDateConventions &conventions)
{
    if (americanConventions(conventions))
        return QStringLiteral("MMM d, yyyy");
    return conventions.shortFormat;
}

// What a date pattern asks for, in its order: 'd' the day, 'M' the month, 'y' the year.
struct PatternFields {
    QString pattern;
    QString order;
    // The signs and words the pattern writes around its fields ("г" of a Bulgarian date), a space between
    // two.
    QString literals;
    // The signs alone (no letters, no spaces) the pattern writes before its first field, between two and
    // after its last: "." after a Hungarian date.
    QStringList signRuns { QString() };
    // The pattern writes the year with two digits ("yy").
    bool twoDigitYear = false;
    // Two digits are taken as a year: where the pattern writes two, or at its end, where a year written whole
    // is shortened ("3/2/27" in British English).
    bool takesTwoDigitYear = false;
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
    fields.pattern = pattern;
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
            if (c == u'y')
                fields.twoDigitYear = run - i == 2;
        } else if (!c.isLetter() || c.unicode() > 127) {
            // Only ASCII letters are the pattern's codes: "年" is written as it stands.
            fields.literals += pattern.mid(i, run - i) + u' ';
            fields.signRuns.last() += signsOf(pattern.mid(i, run - i));
        }
        i = run;
    }
    fields.takesTwoDigitYear = fields.twoDigitYear || fields.order.endsWith(u'y');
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

// The month a word names in the locale (its long or short name, as it stands alone or in a date), 0 where it
// names none, -1 where it names more than one.
int monthNamedIn(const QString &typed, const QLocale &locale)
{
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
                return -1;
            named = month;
        }
    }
    return named;
}

// The month a word names: in the date format's month words (the desktop's LC_TIME, which may be another
// locale than the language), else in the language's, else in English where the language names none. A word
// the date format's words name as one month and the language's (or English, where the language names none)
// as another is none, -1: "May" is Basaa's eleventh and English's fifth, and no rule can tell which was
// meant.
int monthNamed(const QString &word, const TWDateConventions &conventions)
{
    const QString typed = folded(word);
    const QLocale &locale = conventions.locale;
    const int inFormat = monthNamedIn(typed, conventions.monthWords.value_or(locale));
    int inLanguage = monthNamedIn(typed, QLocale(locale.language(), locale.script(), locale.territory()));
    if (inLanguage == 0)
        inLanguage = monthNamedIn(typed, QLocale::c());
    // A word two months of one set share names neither.
    if (inFormat < 0)
        return 0;
    if (inFormat == 0)
        return std::max(inLanguage, 0);
    return inLanguage != 0 && inLanguage != inFormat ? -1 : inFormat;
}

struct Reading {
    QDate date;
    // Why the text is no date, where it has the shape of one.
    const char *reason = nullptr;
};

bool isSign(const QString &text)
{
    return text == u'-' || text == u'+' || text == u'\u2212';
}

Reading readInOrder(
    const QList<Token> &tokens, const TWDateConventions &conventions, const PatternFields &fields)
{
    if (fields.order.size() != 3 || !fields.order.contains(u'd') || !fields.order.contains(u'M')
        || !fields.order.contains(u'y'))
        return {};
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
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens.at(i);
        if (token.kind == TokenKind::Separator) {
            if (token.text != u' ' && !QStringLiteral("./-,").contains(token.text)
                && !fields.literals.contains(token.text))
                return { QDate(), isSign(token.text) ? kSignReason : nullptr };
            // A sign set apart from what comes before it and against a number is the number's own: "3 Feb
            // -2027" is no year 2027.
            if (isSign(token.text) && i + 1 < tokens.size() && tokens.at(i + 1).kind == TokenKind::Number
                && (i == 0 || tokens.at(i - 1).text == u' ') && !fields.pattern.contains(u' ' + token.text))
                return { QDate(), kSignReason };
            if (token.text != u' ')
                signs += token.text;
            continue;
        }
        if (token.kind == TokenKind::Word && literalWords.contains(token.text.toCaseFolded()))
            continue;
        if (!signsFit(false)) {
            const bool signedNumber
                = token.kind == TokenKind::Number && !signs.isEmpty() && isSign(signs.right(1));
            return { QDate(), signedNumber ? kSignReason : nullptr };
        }
        signs.clear();
        ++fieldsRead;
        if (token.kind == TokenKind::Number) {
            if (token.zero == 0)
                return { QDate(), kScriptsReason };
            numbers.append(token.text);
            continue;
        }
        if (namedMonth != 0)
            return {};
        namedMonth = monthNamed(token.text, conventions);
        if (namedMonth < 0)
            return { QDate(), kMonthClashReason };
        if (namedMonth == 0)
            return {};
    }
    if (!signsFit(true))
        return {};
    QString numbered = fields.order;
    if (namedMonth != 0)
        numbered.remove(u'M');
    // Beside a month word a whole year and a day tell themselves apart wherever they stand: "3 feb 2027" is
    // no year 3 where the short date writes its year first.
    if (namedMonth != 0 && numbers.size() == 2 && (numbers.at(0).size() <= 2) != (numbers.at(1).size() <= 2))
        numbered = numbers.at(0).size() <= 2 ? QStringLiteral("dy") : QStringLiteral("yd");
    if (numbers.size() != numbered.size())
        return {};
    int day = 0;
    int month = namedMonth;
    int year = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString &number = numbers.at(i);
        const int value = number.toInt();
        switch (numbered.at(i).unicode()) {
        case u'd':
            if (number.size() > 2)
                return {};
            day = value;
            break;
        case u'M':
            if (number.size() > 2)
                return {};
            month = value;
            break;
        default:
            // A whole year is one of the last thousand and more: "0027" is no year 27.
            if ((number.size() != 2 && number.size() != 4) || (number.size() == 4 && value < 1000))
                return { QDate(), kYearReason };
            // Elsewhere two digits could as well be a day: "03/02/27" is no 27 February 2003 in Swedish.
            if (number.size() == 2 && !fields.takesTwoDigitYear)
                return { QDate(), kTwoDigitYearReason };
            year = number.size() == 2 ? TWDateFormatter::yearOfTwoDigits(value) : value;
            break;
        }
    }
    const QDate date(year, month, day);
    return { date, date.isValid() ? nullptr : kNoSuchDayReason };
}

// The weekday (1 for Monday) a word names in the locale, the desktop's language or English, as
// monthNamed: 0 where it names none.
int weekdayNamed(const QString &word, const QLocale &locale)
{
    const QString typed = folded(word);
    for (const QLocale &words :
        { locale, QLocale(locale.language(), locale.script(), locale.territory()), QLocale::c() }) {
        int named = 0;
        for (int day = 1; day <= 7; ++day)
            for (const QString &name :
                { words.dayName(day, QLocale::LongFormat), words.dayName(day, QLocale::ShortFormat),
                    words.standaloneDayName(day, QLocale::LongFormat),
                    words.standaloneDayName(day, QLocale::ShortFormat) })
                if (!name.isEmpty() && folded(name) == typed)
                    named = named == 0 || named == day ? day : -1;
        if (named != 0)
            return std::max(named, 0);
    }
    return 0;
}

// An ISO 8601 date ("2027-02-03": a whole year, its month and day of two digits, dashes between) names one
// day in every language, whatever order its date format writes.
Reading readIso(const QList<Token> &tokens)
{
    if (tokens.size() != 5 || tokens.at(1).text != u'-' || tokens.at(3).text != u'-')
        return {};
    for (const qsizetype i : { 0, 2, 4 })
        if (tokens.at(i).kind != TokenKind::Number || tokens.at(i).zero == 0
            || tokens.at(i).text.size() != (i == 0 ? 4 : 2))
            return {};
    const int year = tokens.at(0).text.toInt();
    if (year < 1000)
        return { QDate(), kYearReason };
    const QDate date(year, tokens.at(2).text.toInt(), tokens.at(4).text.toInt());
    return { date, date.isValid() ? nullptr : kNoSuchDayReason };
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
    const QString &text, const TWDateConventions &conventions, const QStringList &patterns, QString *reason)
{
    QList<Token> tokens = tokensOf(text);
    const QLocale &locale = conventions.locale;
    const QLocale language(locale.language(), locale.script(), locale.territory());
    // A long date may begin with its weekday ("Mittwoch, 3. Februar 2027"), which must be the date's.
    int weekday = 0;
    QString weekdayWord;
    if (!tokens.isEmpty() && tokens.first().kind == TokenKind::Word
        && monthNamed(tokens.first().text, conventions) == 0) {
        weekday = weekdayNamed(tokens.first().text, locale);
        if (weekday != 0) {
            weekdayWord = tokens.takeFirst().text;
            while (!tokens.isEmpty() && tokens.first().kind == TokenKind::Separator
                && QStringLiteral(" ,.").contains(tokens.first().text))
                tokens.removeFirst();
        }
    }
    Reading reading = readIso(tokens);
    if (!reading.date.isValid() && !reading.reason) {
        // The words the long date writes around its numbers ("2027年2月3日") may be typed with the short
        // date's order; its order itself is not taken, so that no text reads as two different days. The
        // language's own long date counts as well where the date format is another's.
        const QString longWords = fieldsOf(conventions.longFormat).literals
            + fieldsOf(language.dateFormat(QLocale::LongFormat)).literals;
        const QStringList formatPatterns
            = patterns.isEmpty() ? QStringList { conventions.shortFormat } : patterns;
        const auto readWith = [&](const QStringList &tried, bool twoDigitYears) {
            Reading read;
            for (const QString &pattern : tried) {
                PatternFields fields = fieldsOf(pattern);
                fields.literals += longWords;
                fields.takesTwoDigitYear = fields.takesTwoDigitYear && twoDigitYears;
                const Reading one = readInOrder(tokens, conventions, fields);
                if (one.date.isValid())
                    return one;
                read.reason = read.reason ? read.reason : one.reason;
            }
            return read;
        };
        // Numbers alone, where the language's own short date orders them otherwise than the date format: the
        // signs typed say whose order they follow; a text with the signs of neither is read in both, and
        // refused where they name two days. A month word orders them by itself.
        const QString languageShort = language.dateFormat(QLocale::ShortFormat);
        const PatternFields formatFields = fieldsOf(conventions.shortFormat);
        const PatternFields languageFields = fieldsOf(languageShort);
        const bool monthWord = std::any_of(tokens.begin(), tokens.end(), [&](const Token &token) {
            return token.kind == TokenKind::Word && monthNamed(token.text, conventions) != 0;
        });
        if (monthWord || languageFields.order.size() != 3 || formatFields.order == languageFields.order) {
            reading = readWith(formatPatterns, true);
        } else {
            QString typedSigns;
            for (const Token &token : std::as_const(tokens))
                if (token.kind == TokenKind::Separator && token.text != u' ')
                    typedSigns += token.text;
            const auto writtenWith = [&typedSigns](const QString &pattern) {
                const QString signs = signsOf(pattern);
                return typedSigns.isEmpty() ? signs.isEmpty()
                                            : std::all_of(typedSigns.begin(), typedSigns.end(),
                                                [&signs](QChar sign) { return signs.contains(sign); });
            };
            // The language's order, with the years the date format writes: a format that writes them whole
            // takes no two-digit one in either order.
            const auto readInLanguagesOrder
                = [&] { return readWith({ languageShort }, formatFields.takesTwoDigitYear); };
            if (writtenWith(conventions.shortFormat)) {
                reading = readWith(formatPatterns, true);
            } else if (writtenWith(languageShort)) {
                reading = readInLanguagesOrder();
            } else {
                const Reading format = readWith(formatPatterns, true);
                const Reading spoken = readInLanguagesOrder();
                if (format.date.isValid() && spoken.date.isValid() && format.date != spoken.date)
                    reading = { QDate(), kTwoOrdersReason };
                else
                    reading = format.date.isValid() || !spoken.date.isValid() ? format : spoken;
            }
        }
    }
    if (reading.date.isValid() && weekday != 0 && reading.date.dayOfWeek() != weekday) {
        if (reason)
            *reason = Localizer::localizedString(QString::fromUtf8(kWeekdayReasonFormat)).arg(weekdayWord);
        return QDate();
    }
    if (reading.date.isValid())
        return reading.date;
    if (reason)
        *reason = reading.reason ? Localizer::localizedString(QString::fromUtf8(reading.reason)) : QString();
    return QDate();
}

TWDateConventions TWDateConventions::of(const QLocale &locale)
{
    const auto [shortFormat, longFormat] = formatsOf(locale);
    return { locale, shortFormat, longFormat, std::nullopt };
}

TWDateConventions TWDateConventions::apart(const QLocale &language, const QLocale &dateFormats)
{
    // As on a desktop, whose locale answers its month words from LC_TIME as it does its formats.
    const auto [shortFormat, longFormat] = formatsOf(dateFormats);
    return { language, shortFormat, longFormat, dateFormats };
}

TWDateConventions TWDateConventions::desktop()
{
    // The program's locale is the system's unless one was set; the system's answers its date formats from
    // the desktop's date settings (LC_TIME), whatever the language.
    const QLocale locale;
    if (locale != QLocale::system())
        return of(locale);
    // Qt takes the formats from its own data for LC_TIME's name; the C library's may differ. A locale that
    // is not installed leaves LC_TIME at "C", whose pattern is no desktop's choice.
    QString cDateFormat;
    const char *loaded = std::setlocale(LC_TIME, nullptr);
    if (loaded && std::strcmp(loaded, "C") != 0 && std::strcmp(loaded, "POSIX") != 0)
        cDateFormat = QString::fromLocal8Bit(nl_langinfo(D_FMT));
    return of(locale).withCLibraryDateFormat(cDateFormat);
}

TWDateConventions TWDateConventions::withCLibraryDateFormat(const QString &cDateFormat) const
{
    TWDateConventions conventions = *this;
    if (cDateFormat == u"%Y-%m-%d" || cDateFormat == u"%F")
        conventions.shortFormat = QStringLiteral("yyyy-MM-dd");
    return conventions;
}

TWDateFormatter::ConventionsSource TWDateFormatter::setDesktopConventionsSource(ConventionsSource source)
{
    return std::exchange(desktopConventionsSource(), std::move(source));
}

TWDateConventions TWDateFormatter::conventions() const
{
    if (m_conventions)
        return *m_conventions;
    const ConventionsSource &source = desktopConventionsSource();
    return source ? source() : TWDateConventions::desktop();
}

bool TWDateFormatter::writesAmericanDates(const TWDateConventions &conventions)
{
    return americanConventions(conventions);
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

QString TWDateFormatter::datePattern(const TWDateConventions &conventions) const
{
    switch (m_dateStyle) {
    case Style::None:
        return QString();
    case Style::Short:
        return conventions.shortFormat;
    case Style::Medium:
        return mediumDateFormat(conventions);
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

QString TWDateFormatter::timePattern(const QLocale &locale) const
{
    return m_timeStyle == Style::None ? QString() : locale.timeFormat(QLocale::ShortFormat);
}

QString TWDateFormatter::stringFromDate(const QDateTime &date) const
{
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    const TWDateConventions conventions = this->conventions();
    const QLocale &locale = conventions.locale;
    if (!m_dateFormat.isEmpty())
        return locale.toString(local, m_dateFormat);

    QString datePart = locale.toString(local.date(), datePattern(conventions));
    if (m_relative && m_dateStyle != Style::None) {
        const QDate today = VantryDate::now().toQDateTime().toLocalTime().date();
        if (local.date() == today)
            datePart = Localizer::localizedString(QString::fromUtf8(kToday));
        else if (local.date() == today.addDays(-1))
            datePart = Localizer::localizedString(QString::fromUtf8(kYesterday));
    }
    const QString timePart = locale.toString(local.time(), timePattern(locale));
    if (datePart.isEmpty() || timePart.isEmpty())
        return datePart + timePart;
    return datePart + QStringLiteral(", ") + timePart;
}

QDateTime TWDateFormatter::dateFromString(const QString &text, QString *reason) const
{
    if (reason)
        reason->clear();
    const QString trimmed = text.trimmed();
    const TWDateConventions conventions = this->conventions();
    const QLocale &locale = conventions.locale;
    // A date alone stands for the start of its day: where summer time begins at midnight (Chile, the Azores)
    // that day has no 00:00, and a day read as midnight would be no day at all.
    if (!m_dateFormat.isEmpty()) {
        const QDateTime parsed = locale.toDateTime(trimmed, m_dateFormat);
        if (parsed.isValid())
            return parsed;
        const QDate date = locale.toDate(trimmed, m_dateFormat);
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    if (m_timeStyle == Style::None) {
        // One reader for every form, Qt's own reading of the pattern left aside: it takes a year "0027" or
        // "-2027", and only the pattern as written (with its leading zeros, in ASCII or BMP digits), where
        // "14.6.27" or "2027. 2. 3." are dates too.
        QStringList patterns { datePattern(conventions), conventions.shortFormat };
        patterns.removeDuplicates();
        const QDate date = readEverydayDate(trimmed, conventions, patterns, reason);
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    return locale.toDateTime(trimmed, datePattern(conventions) + QStringLiteral(", ") + timePattern(locale));
}
