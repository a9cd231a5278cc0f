// A desktop in the C locale (LANG=C.UTF-8, as minimal installs and WSL set it): the program counts it as
// American and writes month-first dates in it (the proposed quiz name), so a course date typed the same way
// is the same day, never another one. And the month words of a date format set apart from the language.
#include "widgets/TWDateFormatter.h"

#include "dashboard/TWSessionHistoryModel.h"
#include "quizzing/create/TWCreateQuizzingSessionViewModel.h"

#include "ScopedClock.h"
#include "ScopedConventions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QLocale named(const char *name)
{
    return QLocale(QString::fromLatin1(name));
}

TEST(TWDateFormatter, ACLocaleDesktopReadsItsOwnMonthFirstDatesAsTheSameDay)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2027, 3, 4), QTime(12, 0))));
    ScopedLocale locale { QLocale::c() };
    ASSERT_TRUE(TWDateFormatter::writesAmericanDates(QLocale()));

    // The date the program itself wrote, typed back as a course start.
    const QString quizName = TWCreateQuizzingSessionViewModel::proposedQuizName(0);
    const QString written = quizName.section(QStringLiteral(" - "), 1);
    ASSERT_EQ(written, QStringLiteral("3/04/2027")) << quizName.toStdString();

    struct Case {
        const char *typed;
        QDate meant;
    };
    const Case cases[] = {
        { "3/04/2027", QDate(2027, 3, 4) },
        { "12/1/2027", QDate(2027, 12, 1) },
        { "2/3/27", QDate(2027, 2, 3) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QDate read
            = TWDateFormatter::courseDateFormatter()->dateFromString(QString::fromUtf8(c.typed)).date();
        // Refusing the text would do; another day would not.
        EXPECT_TRUE(!read.isValid() || read == c.meant) << read.toString(Qt::ISODate).toStdString();
    }
}

// The C locale as the language or as the date format alone: what the program writes (the proposed quiz
// name, the session history) follows the date format set, and reads back as the day it was written for.
TEST(TWDateFormatter, TheDatesWrittenFollowTheDateFormatSetWithCAsLanguageOrFormat)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2027, 3, 4), QTime(12, 0))));
    struct Case {
        const char *language;
        const char *dateFormat;
        const char *quizDate;
        const char *historyDate;
        const char *typed;
        QDate meant;
    };
    const Case cases[] = {
        { "C", "C", "3/04/2027", "Feb. 3, 2027 (9:00 AM)", "12/1/2027", QDate(2027, 12, 1) },
        { "en_US", "C", "3/04/2027", "Feb. 3, 2027 (9:00 AM)", "2/3/27", QDate(2027, 2, 3) },
        { "C", "en_GB", "04/03/2027", "03/02/2027 (09:00:00)", "12/1/2027", QDate(2027, 1, 12) },
        { "en_US", "en_GB", "04/03/2027", "03/02/2027 (9:00 AM)", "3/04/2027", QDate(2027, 4, 3) },
        { "C", "en_US", "3/04/2027", "Feb. 3, 2027 (9:00 AM)", "3/04/2027", QDate(2027, 3, 4) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " with the dates of " + c.dateFormat);
        ScopedConventions conventions { TWDateConventions::apart(named(c.language), named(c.dateFormat)) };
        EXPECT_EQ(TWCreateQuizzingSessionViewModel::proposedQuizName(0).section(QStringLiteral(" - "), 1),
            QString::fromLatin1(c.quizDate));
        EXPECT_EQ(TWSessionHistoryModel::sessionHistoryDateText(
                      VantryDate::fromQDateTime(QDateTime(QDate(2027, 2, 3), QTime(9, 0)))),
            QString::fromUtf8(c.historyDate));
        EXPECT_EQ(TWDateFormatter::courseDateFormatter()->dateFromString(QString::fromLatin1(c.typed)).date(),
            c.meant);
    }
}

// A month word is read in the date format's month words first (a desktop's locale takes them from LC_TIME),
// then the language's; one the two name as different months is refused, saying so.
TEST(TWDateFormatter, AMonthWordIsReadInTheDateFormatsWordsAndRefusedWhereTheLanguageNamesAnother)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    const char *const clash = "names one month in the date format and another in the language";
    struct Case {
        const char *language;
        const char *dateFormat;
        const char *typed;
        QDate day;
        const char *reason;
    };
    const Case cases[] = {
        { "en_US", "bas_CM", "7/May/2026", QDate(), clash },
        { "en_US", "dua_CM", "7/May/2026", QDate(), clash },
        { "en_US", "teo_UG", "5/Mar/26", QDate(), clash },
        { "bas_CM", "en_GB", "7/May/2026", QDate(), clash },
        // English speaks where the language names none.
        { "de_DE", "bas_CM", "7/May/2026", QDate(), clash },
        // Words only the date format's locale has.
        { "en_US", "de_DE", "3. März 2027", QDate(2027, 3, 3), "" },
        { "ja_JP", "fr_FR", "3 févr. 2027", QDate(2027, 2, 3), "" },
        // Words only the language has, or English.
        { "de_DE", "en_GB", "3 März 2027", QDate(2027, 3, 3), "" },
        { "de_DE", "fr_FR", "3 June 2027", QDate(2027, 6, 3), "" },
        // Where both name the same month.
        { "en_US", "en_GB", "7/May/2026", QDate(2026, 5, 7), "" },
        { "bas_CM", "bas_CM", "3 May 2027", QDate(2027, 11, 3), "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " with the dates of " + c.dateFormat + ": " + c.typed);
        ScopedConventions conventions { TWDateConventions::apart(named(c.language), named(c.dateFormat)) };
        QString reason;
        EXPECT_EQ(TWDateFormatter::courseDateFormatter()
                      ->dateFromString(QString::fromUtf8(c.typed), &reason)
                      .date(),
            c.day);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        if (!*c.reason) {
            EXPECT_EQ(reason, QString());
        }
    }
}

// A date format that writes its month as a word (none of Qt's own since C's is glibc's) reads a month typed
// in digits in the word's place: one order, the format's.
TEST(TWDateFormatter, AFormatWithAMonthWordReadsNumbersInItsOwnOrder)
{
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(12, 0))));
    const TWDateConventions wordMonth { QLocale(QLocale::English, QLocale::UnitedKingdom),
        QStringLiteral("d MMM yyyy"), QStringLiteral("dddd, d MMMM yyyy"), std::nullopt };
    EXPECT_EQ(TWDateFormatter::readEverydayDate(QStringLiteral("3/2/2027"), wordMonth), QDate(2027, 2, 3));
    EXPECT_EQ(TWDateFormatter::readEverydayDate(QStringLiteral("3 Feb 2027"), wordMonth), QDate(2027, 2, 3));
    EXPECT_FALSE(TWDateFormatter::readEverydayDate(QStringLiteral("2/13/2027"), wordMonth).isValid());
}

// The child run below: the desktop's own conventions, as Qt reads LANG and LC_TIME, in one line.
TEST(TWDateFormatterChild, DesktopDates)
{
    if (!qEnvironmentVariableIsSet("KELO_DESKTOP_DATES_CHILD"))
        GTEST_SKIP() << "run by TWDateFormatter.ADesktopsLocaleSettingsDecideItsDates";
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2027, 3, 4), QTime(12, 0))));
    const auto formatter = TWDateFormatter::courseDateFormatter();
    QStringList line { TWCreateQuizzingSessionViewModel::proposedQuizName(0).section(
        QStringLiteral(" - "), 1) };
    for (const char *typed : { "12/1/2027", "7/May/2026" }) {
        QString reason;
        const QDate read = formatter->dateFromString(QString::fromLatin1(typed), &reason).date();
        line.append(read.isValid() ? read.toString(Qt::ISODate) : QStringLiteral("refused"));
    }
    std::printf("DATES<%s>\n", qPrintable(line.join(u' ')));
}

// The process as a desktop starts it, LANG and LC_TIME set apart (Qt reads them without glibc's locales).
TEST(TWDateFormatter, ADesktopsLocaleSettingsDecideItsDates)
{
    struct Case {
        const char *lang;
        const char *lcTime;
        const char *dates;
    };
    const Case cases[] = {
        { "C.UTF-8", "", "3/04/2027 2027-12-01 2026-05-07" },
        { "C.UTF-8", "en_GB.UTF-8", "04/03/2027 2027-01-12 2026-05-07" },
        { "en_US.UTF-8", "C.UTF-8", "3/04/2027 2027-12-01 2026-05-07" },
        { "en_US.UTF-8", "bas_CM.UTF-8", "4/3/2027 2027-01-12 refused" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("LANG=") + c.lang + " LC_TIME=" + c.lcTime);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : { "LC_ALL", "LANGUAGE", "LC_TIME", "LC_MESSAGES", "LC_NUMERIC" })
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("KELO_DESKTOP_DATES_CHILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        if (*c.lcTime)
            environment.insert(QStringLiteral("LC_TIME"), QString::fromLatin1(c.lcTime));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=TWDateFormatterChild.DesktopDates") });
        ASSERT_TRUE(child.waitForFinished(-1));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(
            output.section(QStringLiteral("DATES<"), 1).section(u'>', 0, 0), QString::fromLatin1(c.dates))
            << output.toStdString();
    }
}

} // namespace
