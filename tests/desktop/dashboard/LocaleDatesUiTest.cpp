// Dates in every language, in each place the program writes one without a weekday: the session history, the
// course panel's and the course form's start and end dates, and the proposed quiz name. Each is a whole form
// of the language (no weekday cut out of its long date, which leaves a stray comma or the weekday's own words
// behind), and each field is wide enough to show the widest date of the language whole; right-to-left
// languages too.
#include "ScopedClock.h"

#include "courses/TWCourseView.h"
#include "courses/form/TWCreateCourseView.h"
#include "courses/form/TWCreateCourseViewModel.h"
#include "dashboard/TWSessionHistoryModel.h"
#include "dashboard/TWSessionHistoryViewController.h"
#include "frame/TWDependencyResolver.h"
#include "quizzing/create/TWCreateQuizzingSessionViewModel.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWDateFormatter.h"

#include "records/KeloCourse.h"
#include "records/PastSessionV3.h"

#include "alerts/CurrentInstance.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The languages walked: long month names ("September", "März"), long dates whose weekday sits among the
// language's own words and signs (Hungarian, Lithuanian, Kazakh, Armenian, Basque, Thai, Mongolian), and
// right-to-left ones.
const char *const kLocales[]
    = { "en_US", "en_GB", "de_DE", "hu_HU", "lt_LT", "kk_KZ", "hy_AM", "eu_ES", "th_TH", "mn_MN", "ar_EG",
          "he_IL", "fa_IR", "ja_JP", "ko_KR", "fi_FI", "bg_BG", "hr_HR", "lv_LV", "ru_RU", "C" };

// Today in these tests: Tuesday 15 December 2026, noon in New York.
const QDate kToday(2026, 12, 15);

class ScopedZoneAndLocale {
public:
    explicit ScopedZoneAndLocale(const QLocale &locale)
        : m_hadTz(qEnvironmentVariableIsSet("TZ"))
        , m_oldTz(qgetenv("TZ"))
    {
        qputenv("TZ", "America/New_York");
        tzset();
        QLocale::setDefault(locale);
    }
    ~ScopedZoneAndLocale()
    {
        QLocale::setDefault(m_oldLocale);
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedZoneAndLocale(const ScopedZoneAndLocale &) = delete;
    ScopedZoneAndLocale &operator=(const ScopedZoneAndLocale &) = delete;

private:
    bool m_hadTz;
    QByteArray m_oldTz;
    QLocale m_oldLocale;
};

bool american(const QLocale &locale)
{
    return locale.language() == QLocale::C
        || (locale.language() == QLocale::English && locale.territory() == QLocale::UnitedStates);
}

// What is wrong with a date written where no weekday is meant, or nothing: a weekday's name in it, or a
// comma, colon or blank at either end that belongs to no date.
QString faultOfDate(const QString &text, const QLocale &locale)
{
    if (text.isEmpty())
        return u"empty"_s;
    static const QString stray = u",،;: \u00a0"_s;
    if (stray.contains(text.front()) || stray.contains(text.back()))
        return u"stray punctuation at an end"_s;
    for (int day = 1; day <= 7; ++day)
        for (const QString &name :
            { locale.dayName(day, QLocale::LongFormat), locale.standaloneDayName(day, QLocale::LongFormat),
                locale.dayName(day, QLocale::ShortFormat) })
            if (name.size() >= 2 && text.contains(name, Qt::CaseInsensitive))
                return u"the weekday "_s + name;
    return QString();
}

// The whole short date of the language; American English (and for the session history and the quiz name the
// program's own C locale) keeps the forms the program was drawn with.
QString shortDate(const QLocale &locale, const QDate &date, const QString &american)
{
    return ::american(locale) ? american : locale.toString(date, QLocale::ShortFormat);
}

QString courseDate(const QLocale &locale, const QDate &date)
{
    // The C locale writes its dates month first, as glibc's does.
    return american(locale) ? QLocale::c().toString(date, u"MMM d, yyyy"_s)
                            : locale.toString(date, QLocale::ShortFormat);
}

// Whether a line edit shows its whole text. A line edit scrolls a text wider than it holds, when it paints,
// to keep the cursor in sight, so the cursor's places then stand apart otherwise than in the same field made
// wide enough for any text; a text it holds whole moves, if at all, as one piece (right-to-left text sits at
// the right edge). The places are compared at every cursor position: a text of two directions visits its
// edges out of order.
bool showsWholeText(QLineEdit *field)
{
    const auto cursorPlaces = [field] {
        QList<int> places;
        for (int position = 0; position <= field->text().size(); ++position) {
            field->setCursorPosition(position);
            field->grab();
            places.append(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x());
        }
        const int first = places.first();
        for (int &place : places)
            place -= first;
        return places;
    };
    const QList<int> asShown = cursorPlaces();
    const QSize size = field->size();
    field->resize(4000, size.height());
    const QList<int> wide = cursorPlaces();
    field->resize(size);
    field->end(false);
    field->grab();
    return asShown == wide;
}

bool showsWholeText(const QLabel *label)
{
    return label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text());
}

PastSessionV3Ptr endedSession(const QDateTime &end)
{
    PastSessionV3Ptr s = PastSessionV3::pastSession();
    s->setIdentifier(VantryID::randomVantryID());
    s->setSessionName(u"Poll"_s);
    s->setType(2);
    s->setDateAdded(VantryDate::fromQDateTime(end.addSecs(-3600)));
    s->setEndDate(VantryDate::fromQDateTime(end));
    return s;
}

class LocaleDates : public ::testing::TestWithParam<const char *> {
protected:
    QLocale locale() const { return QLocale(QString::fromLatin1(GetParam())); }

    ScopedZoneAndLocale m_zone { locale() };
    ScopedClock m_clock { VantryDate::fromQDateTime(QDateTime(kToday, QTime(12, 0))) };
    FakeGatewayPort m_gateway;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
};

TEST_P(LocaleDates, SessionHistoryWritesTheLanguagesOwnDateAndTimeWholeAndShowsThem)
{
    const QLocale language = locale();
    TWDependencyResolver resolver;
    TWSessionHistoryViewController panel(QRect(0, 0, 800, 500), resolver);
    // The 28th of every month, a minute before midnight: every month name and two-digit day and hour.
    QList<PastSessionV3Ptr> sessions;
    for (int month = 1; month <= 12; ++month)
        sessions.append(endedSession(QDateTime(QDate(2026, month, 28), QTime(23, 58))));
    panel.show();
    panel.updateSessions(sessions);
    panel.updateIsControlsEnabled(false);
    panel.updateTable();
    // The table places its cells on its next layout.
    QApplication::processEvents();
    for (int row = 0; row < sessions.size(); ++row) {
        const QDateTime end = sessions.at(row)->endDate()->toQDateTime().toLocalTime();
        SCOPED_TRACE(end.toString(Qt::ISODate).toStdString());
        const QString text = TWSessionHistoryModel::sessionHistoryDateText(*sessions.at(row)->endDate());
        const qsizetype open = text.lastIndexOf(u" ("_s);
        ASSERT_GT(open, 0) << text.toStdString();
        const QString date = text.left(open);
        EXPECT_EQ(faultOfDate(date, language), QString()) << text.toStdString();
        EXPECT_EQ(date, shortDate(language, end.date(), QLocale::c().toString(end.date(), u"MMM. d, yyyy"_s)))
            << text.toStdString();
        EXPECT_EQ(text.mid(open),
            u" ("_s
                + (american(language) ? QLocale::c().toString(end.time(), u"h:mm AP"_s)
                                      : language.toString(end.time(), QLocale::ShortFormat))
                + u")"_s);
        QLabel *label = panel.dateLabel(row);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        EXPECT_TRUE(showsWholeText(label)) << text.toStdString();
    }
}

TEST_P(LocaleDates, TheCoursePanelShowsItsDatesWhole)
{
    const QLocale language = locale();
    GatewayPort::setCurrent(&m_gateway);
    QWidget host;
    host.resize(820, 600);
    auto panel = std::make_unique<TWCourseView>(QRect(0, 0, 0, 600), &host);
    panel->resize(820, 600);
    panel->setHidden(false);
    host.show();
    for (const QDate &start : { QDate(2026, 9, 28), QDate(2027, 3, 15), QDate(2026, 5, 3) }) {
        const QDate end = start.addMonths(3);
        SCOPED_TRACE(start.toString(Qt::ISODate).toStdString());
        panel->setCourseInfoForIndex(JsonDict::create({
            { QString::fromUtf8(COURSE_NAME_KEY), u"Astronomy"_s },
            { QString::fromUtf8(COURSE_INSTITUTION_NAME_KEY), u"Northfield State"_s },
            { QString::fromUtf8(COURSE_COURSE_ID_KEY), u"AST 101"_s },
            { QString::fromUtf8(COURSE_TERM_KEY), u"Spring"_s },
            { QString::fromUtf8(COURSE_MEETING_TIMES_KEY), JsonList::create() },
            { QString::fromUtf8(COURSE_START_DATE_KEY), start.startOfDay().toSecsSinceEpoch() },
            { QString::fromUtf8(COURSE_END_DATE_KEY), end.startOfDay().toSecsSinceEpoch() },
        }));
        for (const auto &[field, date] :
            { std::pair { panel->startDateField(), start }, { panel->endDateField(), end } }) {
            EXPECT_EQ(field->text(), courseDate(language, date));
            EXPECT_EQ(faultOfDate(field->text(), language), QString()) << field->text().toStdString();
            EXPECT_TRUE(showsWholeText(field)) << field->text().toStdString();
        }
    }
    panel.reset();
    GatewayPort::setCurrent(nullptr);
}

TEST_P(LocaleDates, TheCourseFormsDateFieldsHoldTheWidestDateWholeAndReadItBack)
{
    const QLocale language = locale();
    GatewayPort::setCurrent(&m_gateway);
    TWCreateCourseViewModel model;
    QWidget host;
    host.resize(596, 688);
    auto *view = new TWCreateCourseView(QRect(0, 0, 596, 688), &model, &host);
    host.show();
    const auto formatter = TWDateFormatter::courseDateFormatter();
    // As built: today and 180 days on.
    EXPECT_EQ(view->startDateField()->text(), courseDate(language, kToday));
    // The end date's field begins after the start date's, whatever their width.
    EXPECT_GT(view->endDateField()->x(), view->startDateField()->geometry().right());
    // Every month's 28th of this year and the next, in both fields: each shown whole, each read back as its
    // day.
    for (int year : { 2026, 2027 })
        for (int month = 1; month <= 12; ++month) {
            const QDate date(year, month, 28);
            const QString text = formatter->stringFromDate(date.startOfDay());
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(text, courseDate(language, date));
            EXPECT_EQ(faultOfDate(text, language), QString());
            EXPECT_EQ(formatter->dateFromString(text).date(), date);
            for (QLineEdit *field : { static_cast<QLineEdit *>(view->startDateField()),
                     static_cast<QLineEdit *>(view->endDateField()) }) {
                field->setText(text);
                EXPECT_TRUE(showsWholeText(field)) << field->objectName().toStdString();
            }
        }
    view->clearReferences();
    delete view;
    GatewayPort::setCurrent(nullptr);
}

TEST_P(LocaleDates, TheProposedQuizNameCarriesTheLanguagesOwnDate)
{
    const QLocale language = locale();
    const QString name = TWCreateQuizzingSessionViewModel::proposedQuizName(1);
    ASSERT_TRUE(name.startsWith(u"Quiz 2 - "_s)) << name.toStdString();
    const QString date = name.mid(9);
    EXPECT_EQ(date, shortDate(language, kToday, u"12/15/2026"_s));
    EXPECT_EQ(faultOfDate(date, language), QString()) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LocaleDates, ::testing::ValuesIn(kLocales),
    [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace
