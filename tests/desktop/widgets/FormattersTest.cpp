// The formatters: the keystroke check of every numeric configuration, the length limiter, number reading
// and writing, and the three date formatters.
#include "widgets/TWCustomTextFieldFormatter.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWDecimal.h"
#include "widgets/TWNumericInputFormatter.h"

#include "EverydayDates.h"
#include "ScopedClock.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace {

using Factory = std::function<TWNumericInputFormatter *(QObject *)>;

struct Keystroke {
    const char *configuration;
    Factory make;
    const char *text;
    bool accepted;
};

const Factory points = &TWNumericInputFormatter::questionPointsControlFormatter;
const Factory integer = &TWNumericInputFormatter::positiveIntegerNumericFormatter;
const Factory decimal = &TWNumericInputFormatter::positiveFloatNumericFormatter;
const Factory largeDecimal = &TWNumericInputFormatter::positiveLargeFloatNumericFormatter;

TEST(TWNumericInputFormatter, KeystrokeTables)
{
    const Keystroke cases[] = {
        // Question points: up to 999.99, 7 characters, one ".".
        { "points", points, "999.99", true },
        { "points", points, "1000", false },
        { "points", points, "999.990", true },
        { "points", points, "999.991", false },
        { "points", points, "12.5.1", false },
        { "points", points, "1.234", true },
        { "points", points, "1.23456", true },
        { "points", points, "0.000001", false }, // 8 characters
        { "points", points, "12a", false },
        { "points", points, "abc", false },
        { "points", points, " 1", false },
        { "points", points, "", true },
        { "points", points, ".", true },
        { "points", points, "1e2", false },
        // Positive integers: up to 200, 3 characters, no ".".
        { "integer", integer, "200", true },
        { "integer", integer, "201", false },
        { "integer", integer, "2000", false },
        { "integer", integer, "1.5", false },
        { "integer", integer, "0", true }, // the lower limit is not a keystroke rule
        { "integer", integer, "", true },
        // Positive decimals: up to 999, 6 characters.
        { "decimal", decimal, "999", true },
        { "decimal", decimal, "999.5", false },
        { "decimal", decimal, "12.345", true },
        { "decimal", decimal, "12.3456", false },
        // Large positive decimals: up to a million million.
        { "large", largeDecimal, "999999995904", true },
        { "large", largeDecimal, "999999999999", true },
        { "large", largeDecimal, "1000000000000", true },
        { "large", largeDecimal, "1000000000001", false },
        { "large", largeDecimal, "1000000100000", false },
        { "large", largeDecimal, "99999999999999999999999999999999999999999999", false },
        // A minus sign is never allowed, wherever it stands.
        { "points", points, "-1", false },
        { "points", points, "1-", false },
        { "integer", integer, "-5", false },
        { "decimal", decimal, "-0.5", false },
        { "large", largeDecimal, "-", false },
    };
    for (const Keystroke &c : cases) {
        std::unique_ptr<TWNumericInputFormatter> formatter(c.make(nullptr));
        QString text = QString::fromUtf8(c.text);
        int position = int(text.size());
        EXPECT_EQ(formatter->isPartialStringValid(text), c.accepted)
            << c.configuration << " \"" << c.text << '"';
        EXPECT_EQ(formatter->validate(text, position) == QValidator::Acceptable, c.accepted)
            << c.configuration << " \"" << c.text << '"';
    }
}

TEST(TWNumericInputFormatter, MinusRulesOfAConfigurationThatAllowsIt)
{
    TWNumericInputFormatter formatter;
    formatter.setAllowedCharacterSet(QStringLiteral("1234567890.-"));
    formatter.setAllowedStringLength(6);
    formatter.setUpperLimit(100);
    formatter.setup();
    EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("-5")));
    EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("-")));
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("5-")));
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("--5")));
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("-5-")));

    // The characters are taken in by setup: a change after it counts only once setup runs again.
    formatter.setAllowedCharacterSet(QStringLiteral("1234567890."));
    EXPECT_TRUE(formatter.isPartialStringValid(QStringLiteral("-5")));
    formatter.setup();
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("-5")));
}

TEST(TWNumericInputFormatter, ReadsAndWritesNumbers)
{
    std::unique_ptr<TWNumericInputFormatter> pointsFormatter(points(nullptr));
    EXPECT_EQ(pointsFormatter->getObjectValue(QString()), 0.0);
    EXPECT_EQ(pointsFormatter->getObjectValue(QStringLiteral("12.5")), 12.5);
    EXPECT_EQ(pointsFormatter->getObjectValue(QStringLiteral(".5")), 0.5);
    EXPECT_EQ(pointsFormatter->numberFromString(QString()), std::nullopt);
    EXPECT_EQ(pointsFormatter->numberFromString(QStringLiteral("12a")), std::nullopt);
    EXPECT_EQ(pointsFormatter->numberFromString(QStringLiteral("1.2.3")), std::nullopt);
    EXPECT_EQ(pointsFormatter->numberFromString(QStringLiteral("-3")), -3.0);

    EXPECT_EQ(pointsFormatter->stringFromNumber(3), QStringLiteral("3"));
    EXPECT_EQ(pointsFormatter->stringFromNumber(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(pointsFormatter->stringFromNumber(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(pointsFormatter->stringFromNumber(1.125), QStringLiteral("1.12")); // half to even
    EXPECT_EQ(pointsFormatter->stringFromNumber(999.99), QStringLiteral("999.99"));
    EXPECT_EQ(pointsFormatter->stringFromNumber(1234), QStringLiteral("1234")); // never cut to "234"
    EXPECT_EQ(pointsFormatter->stringFromNumber(-1.5), QStringLiteral("-1.5"));

    std::unique_ptr<TWNumericInputFormatter> integerFormatter(integer(nullptr));
    EXPECT_EQ(integerFormatter->numberFromString(QStringLiteral("1.5")), std::nullopt);
    EXPECT_EQ(integerFormatter->numberFromString(QStringLiteral("150")), 150.0);
    EXPECT_EQ(integerFormatter->stringFromNumber(12.7), QStringLiteral("13"));
}

TEST(TWNumericInputFormatter, AFieldThatRefusesWholeTextsTakesWhatWasTypedOrSaysWhy)
{
    // Every keystroke lands (the field shows what was typed); the whole text is a number the field takes,
    // or refused with the limits, never read as another number.
    struct Case {
        const char *configuration;
        Factory make;
        const char *text;
        bool taken;
    };
    const Case cases[] = {
        { "points", points, "3", true },
        { "points", points, "0", true },
        { "points", points, "999.99", true },
        { "points", points, "12.5", true },
        { "points", points, "", true },
        { "points", points, "-3", false },
        { "points", points, "1e309", false },
        { "points", points, "99999999999999999999999", false },
        { "points", points, "1000", false },
        { "points", points, "1.234", false },
        { "points", points, "abc", false },
        { "points per question", decimal, "1", true },
        { "points per question", decimal, "999", true },
        { "points per question", decimal, "0", false },
        { "points per question", decimal, "-5", false },
    };
    for (const Case &c : cases) {
        std::unique_ptr<TWNumericInputFormatter> formatter(c.make(nullptr));
        formatter->setRefusesWholeText(true);
        QString text = QString::fromLatin1(c.text);
        int position = int(text.size());
        EXPECT_EQ(
            formatter->validate(text, position), c.taken ? QValidator::Acceptable : QValidator::Intermediate)
            << c.configuration << " " << c.text;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << "the text stays as typed";
        EXPECT_EQ(formatter->refusalMessage(text).has_value(), !c.taken) << c.configuration << " " << c.text;
    }
    std::unique_ptr<TWNumericInputFormatter> pointsFormatter(points(nullptr));
    EXPECT_EQ(pointsFormatter->refusalMessage(QStringLiteral("-3")),
        QStringLiteral("Enter a number from 0 to 999.99, with at most 2 decimals."));
    std::unique_ptr<TWNumericInputFormatter> questions(integer(nullptr));
    EXPECT_EQ(questions->refusalMessage(QStringLiteral("201")),
        QStringLiteral("Enter a whole number from 1 to 200."));
    QString minus = QStringLiteral("-3");
    int position = 2;
    EXPECT_EQ(pointsFormatter->validate(minus, position), QValidator::Invalid)
        << "without it, keystrokes are filtered as before";
}

TEST(TWNumericInputFormatter, ADecimalCommaReadsInALanguageThatWritesOne)
{
    std::unique_ptr<TWNumericInputFormatter> pointsFormatter(points(nullptr));
    EXPECT_EQ(pointsFormatter->numberFromString(QStringLiteral("999,5")), std::nullopt)
        << "not a number where the comma is no decimal mark";
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(pointsFormatter->numberFromString(QStringLiteral("999,5")), 999.5);
    EXPECT_EQ(pointsFormatter->numberFromString(QStringLiteral("2.5")), 2.5)
        << "the field's own mark still reads";
    EXPECT_FALSE(pointsFormatter->refusalMessage(QStringLiteral("999,5")));
    EXPECT_TRUE(pointsFormatter->refusalMessage(QStringLiteral("1,234")));
    QLocale::setDefault(before);
}

// Numbers counted exactly on their decimals: what limits and sums are checked on.
TEST(TWDecimal, CountsTypedAndStoredNumbersExactly)
{
    struct Text {
        const char *text;
        int places;
        std::optional<qint64> units;
    };
    for (const Text &c : { Text { "999.99", 2, 99999 }, Text { "0.10", 2, 10 }, Text { ".5", 2, 50 },
             Text { "7", 2, 700 }, Text { "-1.25", 2, -125 }, Text { "1.50", 1, 15 }, Text { "0.001", 2, {} },
             Text { "1e3", 2, {} }, Text { "", 2, {} }, Text { ".", 2, {} }, Text { "1,5", 2, {} },
             Text { "99999999999999999999", 2, {} } })
        EXPECT_EQ(TWDecimal::unitsFromText(QString::fromLatin1(c.text), c.places), c.units) << c.text;
    // A stored double is the decimal it was typed as: the shortest form that reads back as it.
    EXPECT_EQ(TWDecimal::unitsFromNumber(999.89, 2), 99989);
    EXPECT_EQ(TWDecimal::sumUnits({ 999.89, 0.10 }), TWDecimal::unitsFromNumber(999.99));
    EXPECT_EQ(TWDecimal::sumUnits({ 500.01, 499.98 }), TWDecimal::unitsFromNumber(999.99));
    EXPECT_EQ(TWDecimal::numberFromUnits(99999, 2), 999.99);
    EXPECT_EQ(TWDecimal::unitsFromNumber(std::numeric_limits<double>::infinity()), std::nullopt);

    // The limits of a field are checked on the decimals typed: 999.99 is the points' largest, one hundredth
    // more or a third decimal is refused.
    const std::unique_ptr<TWNumericInputFormatter> formatter(points(nullptr));
    formatter->setRefusesWholeText(true);
    EXPECT_EQ(formatter->unitsFromString(QStringLiteral("999.99")), 99999);
    EXPECT_EQ(formatter->unitsFromString(QStringLiteral("1000")), std::nullopt);
    EXPECT_EQ(formatter->unitsFromString(QStringLiteral("999.991")), std::nullopt);
    EXPECT_EQ(formatter->unitsFromString(QString()), 0);
}

TEST(TWNumericInputFormatter, LeadingFloatValue)
{
    EXPECT_EQ(TWNumericInputFormatter::leadingFloatValue(QString()), 0.0f);
    EXPECT_EQ(TWNumericInputFormatter::leadingFloatValue(QStringLiteral("abc")), 0.0f);
    EXPECT_EQ(TWNumericInputFormatter::leadingFloatValue(QStringLiteral("  12.5xyz")), 12.5f);
    EXPECT_EQ(TWNumericInputFormatter::leadingFloatValue(QStringLiteral("12.")), 12.0f);
    EXPECT_EQ(TWNumericInputFormatter::leadingFloatValue(QStringLiteral("-.25")), -0.25f);
    EXPECT_TRUE(std::isinf(TWNumericInputFormatter::leadingFloatValue(QString(400, QLatin1Char('9')))));
}

TEST(TWCustomTextFieldFormatter, LimitsTheLengthOfTheWholeText)
{
    TWCustomTextFieldFormatter formatter(8);
    QString eight = QStringLiteral("11223300");
    QString pastedNine = QStringLiteral("112233001");
    int position = 0;
    EXPECT_EQ(formatter.validate(eight, position), QValidator::Acceptable);
    EXPECT_EQ(formatter.validate(pastedNine, position), QValidator::Invalid);
    EXPECT_TRUE(formatter.isPartialStringValid(QString()));
    // Length counts UTF-16 units: an emoji is two.
    EXPECT_FALSE(formatter.isPartialStringValid(QStringLiteral("1234567") + QString::fromUtf8("\U0001F600")));

    formatter.setMaximumLength(2);
    EXPECT_EQ(formatter.maxLength(), 2);
    EXPECT_EQ(TWCustomTextFieldFormatter().maxLength(), 2147483647);
    EXPECT_EQ(TWCustomTextFieldFormatter::getObjectValue(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST(TWDateFormatter, SharedAndNewFormatters)
{
    EXPECT_EQ(TWDateFormatter::courseSessionDateFormatter(), TWDateFormatter::courseSessionDateFormatter());
    EXPECT_NE(TWDateFormatter::courseDateFormatter(), TWDateFormatter::courseDateFormatter());
    EXPECT_NE(TWDateFormatter::nonLocalizedStringFromDateFormatter(),
        TWDateFormatter::nonLocalizedStringFromDateFormatter());
}

// Sets the default locale for one test.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

TEST(TWDateFormatter, NonLocalizedDatesInAnyLanguage)
{
    const QDateTime fifthOfMarch(QDate(2016, 3, 5), QTime(23, 30));
    for (const QLocale::Language language :
        { QLocale::English, QLocale::German, QLocale::French, QLocale::Japanese, QLocale::Arabic }) {
        ScopedLocale locale { QLocale(language) };
        const auto formatter = TWDateFormatter::nonLocalizedStringFromDateFormatter();
        EXPECT_EQ(formatter->stringFromDate(fifthOfMarch), QStringLiteral("Mar 05, 2016"))
            << QLocale::languageToString(language).toStdString();
        EXPECT_EQ(formatter->dateFromString(QStringLiteral("Mar 05, 2016")).date(), QDate(2016, 3, 5));
    }
    EXPECT_FALSE(TWDateFormatter::nonLocalizedStringFromDateFormatter()
                     ->dateFromString(QStringLiteral("05.03.2016"))
                     .isValid());
}

TEST(TWDateFormatter, CourseDatesInTheUsersLanguage)
{
    const QDateTime fifthOfMarch(QDate(2016, 3, 5), QTime(9, 0));
    {
        ScopedLocale locale { QLocale(QLocale::English, QLocale::UnitedStates) };
        const auto formatter = TWDateFormatter::courseDateFormatter();
        EXPECT_EQ(formatter->stringFromDate(fifthOfMarch), QStringLiteral("Mar 5, 2016"));
        EXPECT_EQ(formatter->dateFromString(QStringLiteral("Mar 5, 2016")).date(), QDate(2016, 3, 5));
        EXPECT_FALSE(formatter->dateFromString(QStringLiteral("next week")).isValid());
    }
    {
        ScopedLocale locale { QLocale(QLocale::German, QLocale::Germany) };
        const auto formatter = TWDateFormatter::courseDateFormatter();
        // The language's own short date, whose two-digit year is read as the one nearest today, and which
        // may be typed with its year whole.
        const QString text = formatter->stringFromDate(fifthOfMarch);
        EXPECT_EQ(text, QStringLiteral("05.03.16"));
        EXPECT_EQ(formatter->dateFromString(text).date(), QDate(2016, 3, 5)) << text.toStdString();
        EXPECT_EQ(formatter->dateFromString(QStringLiteral("05.03.2016")).date(), QDate(2016, 3, 5));
        ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 15), QTime(12, 0))));
        EXPECT_EQ(formatter->dateFromString(QStringLiteral("15.03.27")).date(), QDate(2027, 3, 15));
        EXPECT_EQ(formatter->dateFromString(QStringLiteral("15.03.75")).date(), QDate(2075, 3, 15));
        EXPECT_EQ(formatter->dateFromString(QStringLiteral("15.03.76")).date(), QDate(1976, 3, 15));
        EXPECT_FALSE(formatter->dateFromString(QStringLiteral("30.02.27")).isValid());
    }
}

// The dates people of a language type are read as the days they name, whatever Qt's own reading of the
// pattern refuses: its leading zeros left out, the year typed whole, the language's digits or ASCII ones.
TEST(TWDateFormatter, CourseDatesAreReadInTheLanguagesEverydayForms)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    struct Case {
        QLocale language;
        const char *typed;
        QDate day;
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const QLocale vietnamese(QLocale::Vietnamese, QLocale::Vietnam);
    const Case cases[] = {
        { german, "3.2.27", QDate(2027, 2, 3) },
        { german, "3.2.2027", QDate(2027, 2, 3) },
        { german, "14.6.27", QDate(2027, 6, 14) },
        { german, "3. 2. 2027", QDate(2027, 2, 3) },
        { german, "3. Feb. 2027", QDate(2027, 2, 3) },
        { german, "15.3.75", QDate(2075, 3, 15) },
        { german, "15.3.76", QDate(1976, 3, 15) },
        { hungarian, "2027.02.03.", QDate(2027, 2, 3) },
        { hungarian, "2027. 2. 3.", QDate(2027, 2, 3) },
        { QLocale(QLocale::Japanese, QLocale::Japan), "2027/2/3", QDate(2027, 2, 3) },
        { QLocale(QLocale::Japanese, QLocale::Japan), "2027年2月3日", QDate(2027, 2, 3) },
        { QLocale(QLocale::Chinese, QLocale::China), "2027年2月3日", QDate(2027, 2, 3) },
        { QLocale(QLocale::Lithuanian, QLocale::Lithuania), "2027-2-3", QDate(2027, 2, 3) },
        { arabic, "3/2/2027", QDate(2027, 2, 3) },
        { arabic, "\u0663/\u0662/\u0662\u0660\u0662\u0667", QDate(2027, 2, 3) },
        { american, "Feb 3, 2027", QDate(2027, 2, 3) },
        { american, "February 3 2027", QDate(2027, 2, 3) },
        { american, "2/3/27", QDate(2027, 2, 3) },
        { german, "30.2.27", QDate() },
        { german, "3.2", QDate() },
        { german, "3.2.27 morgen", QDate() },
        { german, "3.2.027", QDate() },
        { german, "03022027", QDate() },
        { hungarian, "3.2.2027", QDate() },
        { american, "next week", QDate() },
        // A word every month shares names none of them; a month is named with its own digits.
        { vietnamese, "3 tháng 2027", QDate() },
        { vietnamese, "3 thg 2027", QDate() },
        // Signs: one between two fields, none before the first, after the last only the language's own.
        { german, "-3.2.27", QDate() },
        { german, "3.2.27,,,", QDate() },
        { german, "3..2..27", QDate() },
        { german, "3.2.27 -", QDate() },
        { german, "3.2.27.", QDate() },
        { german, "3 . 2 . 27", QDate(2027, 2, 3) },
        { hungarian, "2027.02.03.,", QDate() },
        { hungarian, ".2027.02.03.", QDate() },
        { QLocale(QLocale::Bulgarian, QLocale::Bulgaria), "3.02.27 г.", QDate(2027, 2, 3) },
        // A number's digits come from one script; a whole year has four digits of its own.
        { german, "1٢.2.27", QDate() },
        { arabic, "٣/٢/2٠٢٧", QDate() },
        { german, "3.2.0027", QDate() },
        { german, "3.2.0999", QDate() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.name().toStdString() + " " + c.typed);
        ScopedLocale locale { c.language };
        EXPECT_EQ(
            TWDateFormatter::courseDateFormatter()->dateFromString(QString::fromUtf8(c.typed)).date(), c.day);
    }
}

// Every language Qt has: what the course date format writes reads back as the same day, the language's
// everyday forms of a day read as that day, and where Qt itself reads a text the form reader reads the same;
// what names no day is refused.
TEST(TWDateFormatter, EveryLanguageReadsBackWhatItWritesAndItsEverydayForms)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    const QList<QLocale> languages
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(languages.size(), 500);
    for (const QLocale &language : languages) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedLocale locale { language };
        const auto formatter = TWDateFormatter::courseDateFormatter();
        const QString pattern = language.dateFormat(QLocale::ShortFormat);
        // Qt's own reading of the short date, its two-digit year taken in the century around today.
        const auto qtReads = [&](const QString &text) {
            const QDate date = language.toDate(text, pattern);
            return date.isValid() && date.year() >= 1900 && date.year() < 2000 && !pattern.contains(u"yyyy")
                ? QDate(TWDateFormatter::yearOfTwoDigits(date.year() - 1900), date.month(), date.day())
                : date;
        };
        for (QDate day(2026, 1, 1); day <= QDate(2028, 12, 31); day = day.addDays(11)) {
            const QString written = formatter->stringFromDate(day.startOfDay());
            EXPECT_EQ(formatter->dateFromString(written).date(), day) << written.toStdString();
        }
        for (const QDate &day : { QDate(2027, 2, 3), QDate(2027, 11, 24), QDate(2028, 2, 29) })
            for (const QString &typed : EverydayDates::everydayForms(language, day)) {
                EXPECT_EQ(formatter->dateFromString(typed).date(), day) << typed.toStdString();
                if (const QDate read = qtReads(typed); read.isValid()) {
                    EXPECT_EQ(TWDateFormatter::readEverydayDate(typed, language), read)
                        << typed.toStdString();
                }
            }
        for (const char *typed : { "", "next week", "31/31/31", "3.2", "1.2.3.4", "99.99.9999", "1.1.123" })
            EXPECT_FALSE(formatter->dateFromString(QString::fromUtf8(typed)).isValid()) << typed;
    }
}

TEST(TWDateFormatter, SessionDatesNameTodayAndYesterday)
{
    ScopedLocale locale { QLocale(QLocale::English, QLocale::UnitedStates) };
    const QDateTime now(QDate(2016, 3, 5), QTime(15, 4));
    ScopedClock clock(VantryDate::fromQDateTime(now));
    const auto formatter = TWDateFormatter::courseSessionDateFormatter();
    const QString time = QLocale().toString(QTime(9, 30), QLocale::ShortFormat);
    EXPECT_EQ(formatter->stringFromDate(QDateTime(QDate(2016, 3, 5), QTime(9, 30))),
        QStringLiteral("Today, ") + time);
    EXPECT_EQ(formatter->stringFromDate(QDateTime(QDate(2016, 3, 4), QTime(9, 30))),
        QStringLiteral("Yesterday, ") + time);
    const QString older = formatter->stringFromDate(QDateTime(QDate(2016, 3, 3), QTime(9, 30)));
    EXPECT_EQ(
        older, QLocale().toString(QDate(2016, 3, 3), QLocale::ShortFormat) + QStringLiteral(", ") + time);
    EXPECT_EQ(formatter->stringFromDate(QDateTime()), QString());
}

} // namespace
