// The formatters: the keystroke check of every numeric configuration, the length limiter, number reading
// and writing, and the three date formatters.
#include "widgets/TWCustomTextFieldFormatter.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWDecimal.h"
#include "widgets/TWNumericInputFormatter.h"

#include "EverydayDates.h"
#include "ScopedClock.h"
#include "ScopedConventions.h"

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
        for (const QDate &day : { QDate(2027, 2, 3), QDate(2027, 11, 24), QDate(2028, 2, 29) }) {
            for (const QString &typed : EverydayDates::takenForms(language, day)) {
                EXPECT_EQ(formatter->dateFromString(typed).date(), day) << typed.toStdString();
                if (const QDate read = qtReads(typed); read.isValid()) {
                    EXPECT_EQ(TWDateFormatter::readEverydayDate(typed, language), read)
                        << typed.toStdString();
                }
            }
            // Where the year comes first and whole, two digits there could as well be a day: refused, and
            // said why.
            if (EverydayDates::writesYearFirstAndWhole(pattern))
                for (const QString &typed : EverydayDates::everydayForms(language, day, { false })) {
                    QString reason;
                    EXPECT_FALSE(formatter->dateFromString(typed, &reason).isValid()) << typed.toStdString();
                    EXPECT_FALSE(reason.isEmpty()) << typed.toStdString();
                }
        }
        for (const char *typed : { "", "next week", "31/31/31", "3.2", "1.2.3.4", "99.99.9999", "1.1.123" })
            EXPECT_FALSE(formatter->dateFromString(QString::fromUtf8(typed)).isValid()) << typed;
    }
}

// What the reader of every course date takes: numbers in the order of the desktop's date format, set apart
// from its language or not; a year of four digits from 1000 on, or of two where the format writes two or
// ends with its year; a month word in the language, an English one where it names no other month there.
// A text that comes close to a date and is none says why.
TEST(TWDateFormatter, ADateIsReadInTheDesktopsDateFormatWithOneRuleForEveryYear)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    struct Case {
        const char *language;
        const char *dateFormat;
        const char *typed;
        QDate day;
        // A part of the reason given for a refused text; empty where the text is no date at all.
        const char *reason = "";
    };
    const char *const fourDigits = "writes the year with four digits";
    const char *const year = "four digits, from 1000 on";
    const char *const sign = "plus or minus sign";
    const char *const twoOrders = "another in your language's";
    const Case cases[] = {
        // A date format set apart from the language: its order, never the language's.
        { "en_US", "en_GB", "03/02/2027", QDate(2027, 2, 3) },
        { "en_US", "en_GB", "12/02/2027", QDate(2027, 2, 12) },
        { "en_US", "en_GB", "13/02/2027", QDate(2027, 2, 13) },
        { "en_US", "en_GB", "3/2/27", QDate(2027, 2, 3) },
        { "en_US", "en_GB", "02/13/2027", QDate(), "does not exist" },
        { "en_US", "en_GB", "Feb 3, 2027", QDate(2027, 2, 3) },
        { "en_US", "de_DE", "3.2.2027", QDate(2027, 2, 3) },
        { "en_US", "de_DE", "03.02.27", QDate(2027, 2, 3) },
        { "en_US", "de_DE", "3. Feb. 2027", QDate(2027, 2, 3) },
        { "en_US", "sv_SE", "2027-02-03", QDate(2027, 2, 3) },
        { "en_US", "sv_SE", "03/02/27", QDate(), fourDigits },
        { "de_DE", "en_US", "2/3/27", QDate(2027, 2, 3) },
        { "de_DE", "en_GB", "03/02/2027", QDate(2027, 2, 3) },
        { "ja_JP", "en_GB", "03/02/2027", QDate(2027, 2, 3) },
        { "ja_JP", "de_DE", "3.2.27", QDate(2027, 2, 3) },
        { "en_GB", "ja_JP", "2027/2/3", QDate(2027, 2, 3) },
        // Typed with the signs of the language's own short date, not the format's: the language's order.
        { "de_DE", "en_US", "3.2.2027", QDate(2027, 2, 3) },
        { "en_US", "de_DE", "2/3/2027", QDate(2027, 2, 3) },
        { "en_US", "de_DE", "2/3/27", QDate(2027, 2, 3) },
        // With the signs of neither, numbers that name two days in the two orders are refused, said why.
        { "en_US", "en_GB", "03-02-2027", QDate(), twoOrders },
        { "en_US", "en_GB", "13-02-2027", QDate(2027, 2, 13) },
        // ISO dates in every language and date format.
        { "en_US", "en_DK", "2027-02-03", QDate(2027, 2, 3) },
        { "en_US", "en_US", "2027-02-03", QDate(2027, 2, 3) },
        { "de_DE", "de_DE", "2027-02-03", QDate(2027, 2, 3) },
        { "en_GB", "en_GB", "2027-02-30", QDate(), "does not exist" },
        { "en_GB", "en_GB", "0999-02-03", QDate(), year },
        // A month word: the whole year and the day tell themselves apart, whatever the short date's order.
        { "sv_SE", "sv_SE", "3 februari 2027", QDate(2027, 2, 3) },
        { "sv_SE", "sv_SE", "3 feb 2027", QDate(2027, 2, 3) },
        { "sv_SE", "sv_SE", "3 feb. 2027", QDate(2027, 2, 3) },
        { "sv_SE", "sv_SE", "Feb 3, 2027", QDate(2027, 2, 3) },
        { "en_US", "sv_SE", "3 February 2027", QDate(2027, 2, 3) },
        { "en_US", "sv_SE", "Feb 3, 2027", QDate(2027, 2, 3) },
        { "sv_SE", "sv_SE", "3 feb 0027", QDate(), year },
        // A weekday before the date, in the language or English, must be the date's.
        { "en_GB", "en_GB", "Wednesday, 3 February 2027", QDate(2027, 2, 3) },
        { "de_DE", "de_DE", "Mittwoch, 3. Februar 2027", QDate(2027, 2, 3) },
        { "fr_FR", "fr_FR", "mercredi 3 février 2027", QDate(2027, 2, 3) },
        { "en_US", "en_US", "Wed, Feb 3, 2027", QDate(2027, 2, 3) },
        { "de_DE", "de_DE", "Wednesday, 3.2.2027", QDate(2027, 2, 3) },
        { "en_GB", "en_GB", "Thursday, 3 February 2027", QDate(), "Thursday" },
        { "de_DE", "de_DE", "Do., 3.2.2027", QDate(), "Do" },
        // The language's own format, as ever.
        { "en_US", "en_US", "2/3/27", QDate(2027, 2, 3) },
        { "en_US", "en_US", "Feb 3, 2027", QDate(2027, 2, 3) },
        { "en_GB", "en_GB", "3/2/27", QDate(2027, 2, 3) },
        { "fr_FR", "fr_FR", "3/2/27", QDate(2027, 2, 3) },
        { "de_DE", "de_DE", "14.6.27", QDate(2027, 6, 14) },
        { "ko_KR", "ko_KR", "27. 2. 3.", QDate(2027, 2, 3) },
        // Centuries: a whole year is read as typed, from 1000 on; none before, none with a sign.
        { "de_DE", "de_DE", "01.02.1975", QDate(1975, 2, 1) },
        { "ko_KR", "ko_KR", "1975. 2. 3.", QDate(1975, 2, 3) },
        { "de_DE", "de_DE", "01.02.0999", QDate(), year },
        { "en_GB", "en_GB", "03/02/0027", QDate(), year },
        { "en_GB", "en_GB", "03/02/027", QDate(), year },
        { "en_GB", "en_GB", "03/02/-2027", QDate(), sign },
        { "en_GB", "en_GB", "03/02/+2027", QDate(), sign },
        { "sv_SE", "sv_SE", "-2027-02-03", QDate(), sign },
        { "ar_EG", "ar_EG", "\u0663/\u0662/2\u0660\u0662\u0667", QDate(), "one kind of digits" },
        // Two digits where the format writes its year first and whole could be a day: refused.
        { "sv_SE", "sv_SE", "03/02/27", QDate(), fourDigits },
        { "ja_JP", "ja_JP", "03/02/27", QDate(), fourDigits },
        { "zh_CN", "zh_CN", "03/2/27", QDate(), fourDigits },
        { "hu_HU", "hu_HU", "03. 02. 27.", QDate(), fourDigits },
        { "lt_LT", "lt_LT", "03-02-27", QDate(), fourDigits },
        { "en_CA", "en_CA", "03-02-27", QDate(), fourDigits },
        { "fa_IR", "fa_IR", "03/2/27", QDate(), fourDigits },
        { "sv_SE", "sv_SE", "2027-02-03", QDate(2027, 2, 3) },
        // Month words: the month the word names in the language; an English word where it names no other.
        { "bas_CM", "bas_CM", "3 May 2027", QDate(2027, 11, 3) },
        { "dua_CM", "dua_CM", "3 May 2027", QDate(2027, 10, 3) },
        { "teo_UG", "teo_UG", "3 Mar 2027", QDate(2027, 5, 3) },
        { "bas_CM", "bas_CM", "3 June 2027", QDate(2027, 6, 3) },
        { "teo_UG", "teo_UG", "3 March 2027", QDate(2027, 3, 3) },
        { "de_DE", "de_DE", "3. March 2027", QDate(2027, 3, 3) },
        { "de_DE", "de_DE", "3. März 2027", QDate(2027, 3, 3) },
        { "en_GB", "en_GB", "next week", QDate() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " with the dates of " + c.dateFormat + ": " + c.typed);
        ScopedConventions conventions { TWDateConventions::apart(
            QLocale(QString::fromLatin1(c.language)), QLocale(QString::fromLatin1(c.dateFormat))) };
        QString reason = QStringLiteral("not set");
        EXPECT_EQ(TWDateFormatter::courseDateFormatter()
                      ->dateFromString(QString::fromUtf8(c.typed), &reason)
                      .date(),
            c.day);
        if (c.day.isValid() || !*c.reason) {
            EXPECT_EQ(reason, QString());
        } else {
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        }
    }
}

// What the program writes follows the date format set apart from the language as well.
TEST(TWDateFormatter, DatesAreWrittenInTheDesktopsDateFormat)
{
    const QDateTime third(QDate(2027, 2, 3), QTime(9, 0));
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const std::pair<QLocale, const char *> formats[] = {
        { QLocale(QLocale::English, QLocale::UnitedKingdom), "03/02/2027" },
        { QLocale(QLocale::German, QLocale::Germany), "03.02.27" },
        { QLocale(QLocale::Swedish, QLocale::Sweden), "2027-02-03" },
        { american, "Feb 3, 2027" },
    };
    for (const auto &[format, written] : formats) {
        ScopedConventions conventions { TWDateConventions::apart(american, format) };
        EXPECT_EQ(TWDateFormatter::courseDateFormatter()->stringFromDate(third), QString::fromUtf8(written));
    }
    // Where the C library's LC_TIME writes ISO dates (glibc's en_DK), so does the program; Qt writes
    // "dd/MM/yyyy" for en_DK. Another C pattern, or none (no locale loaded), leaves Qt's.
    const TWDateConventions danish = TWDateConventions::apart(american, QLocale(QStringLiteral("en_DK")));
    for (const auto &[cDateFormat, written] : { std::pair { "%Y-%m-%d", "2027-02-03" },
             { "%F", "2027-02-03" }, { "%d/%m/%Y", "03/02/2027" }, { "", "03/02/2027" } }) {
        ScopedConventions conventions { danish.withCLibraryDateFormat(QString::fromLatin1(cDateFormat)) };
        EXPECT_EQ(TWDateFormatter::courseDateFormatter()->stringFromDate(third), QString::fromUtf8(written))
            << cDateFormat;
        EXPECT_EQ(TWDateFormatter::courseDateFormatter()->dateFromString(QString::fromUtf8(written)).date(),
            third.date());
    }
    // A formatter given its conventions keeps them, whatever the desktop's.
    TWDateFormatter formatter;
    formatter.setDateStyle(TWDateFormatter::Style::Medium);
    formatter.setConventions(TWDateConventions::apart(american, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(formatter.stringFromDate(third), QStringLiteral("03.02.27"));
    EXPECT_EQ(formatter.dateFromString(QStringLiteral("3.2.27")).date(), QDate(2027, 2, 3));
}

// Qt's own reading of a pattern takes a year "0027" or "-2027" in most locales; the course dates are read by
// one rule, which takes neither in any locale.
TEST(TWDateFormatter, NoLanguageTakesAYearBefore1000OrASign)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    int qtTakes = 0;
    for (const QLocale &language :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        SCOPED_TRACE(language.name().toStdString());
        ScopedLocale locale { language };
        const QString whole
            = EverydayDates::variantOf(language.dateFormat(QLocale::ShortFormat), true, true, true, false);
        const QString written = EverydayDates::asciiDigits(language.toString(QDate(2027, 2, 3), whole));
        ASSERT_EQ(written.count(QStringLiteral("2027")), 1) << written.toStdString();
        for (const QString &year : { QStringLiteral("0027"), QStringLiteral("-2027") }) {
            const QString typed = QString(written).replace(QStringLiteral("2027"), year);
            qtTakes += language.toDate(typed, whole).isValid() ? 1 : 0;
            QString reason;
            EXPECT_FALSE(TWDateFormatter::courseDateFormatter()->dateFromString(typed, &reason).isValid())
                << typed.toStdString();
            EXPECT_FALSE(reason.isEmpty()) << typed.toStdString();
        }
    }
    EXPECT_GT(qtTakes, 500);
}

// Every date format Qt has, set apart from a language of each order (month first, day first, year first) as
// desktops set it: what is written reads back as the same day, written in that format.
TEST(TWDateFormatter, EveryDateFormatUnderAnotherLanguageReadsBackWhatItWrites)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    const QList<QLocale> formats
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    for (const QLocale &language :
        { american, QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Japanese, QLocale::Japan) })
        for (const QLocale &format : formats) {
            SCOPED_TRACE(language.name().toStdString() + " with the dates of " + format.name().toStdString());
            ScopedConventions conventions { TWDateConventions::apart(language, format) };
            const auto formatter = TWDateFormatter::courseDateFormatter();
            // The C locale's dates are glibc's, month first.
            const QString pattern
                = (format.language() == QLocale::C ? american : format).dateFormat(QLocale::ShortFormat);
            const bool writesAmerican
                = language == american && pattern == american.dateFormat(QLocale::ShortFormat);
            for (QDate day(2026, 1, 1); day <= QDate(2028, 12, 31); day = day.addDays(11)) {
                const QString written = formatter->stringFromDate(day.startOfDay());
                if (!writesAmerican) {
                    EXPECT_EQ(written, language.toString(day, pattern));
                }
                EXPECT_EQ(formatter->dateFromString(written).date(), day) << written.toStdString();
            }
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
