// The course form, offscreen, with today fixed, the zone and the language pinned: its new-form values and
// field limits, the date checks with their alerts, the calendars, the meeting times, the edit load, freezing,
// and in editing mode the settings toolbar, the polling tabs and the base-frequency buttons.
#include "courses/form/CourseFormNotifications.h"
#include "courses/form/TWCreateCourseView.h"
#include "courses/form/TWCreateCourseViewModel.h"
#include "courses/form/TWMeetingTimeEdit.h"
#include "courses/form/TWScrollListView.h"

#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWNumericFieldCheck.h"

#include "EverydayDates.h"
#include "ScopedClock.h"
#include "alerts/CurrentInstance.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

namespace {

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Records the notifications of the given names.
struct Posts : QObject {
    QList<Notification> seen;
    explicit Posts(const QStringList &names)
    {
        for (const QString &name : names)
            NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification &n) { seen << n; });
    }
    ~Posts() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList names() const
    {
        QStringList list;
        for (const Notification &n : seen)
            list << n.name;
        return list;
    }
};

// Today is Tuesday 10 March 2026, 10:00 in New York; the language is American English.
class CourseForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        tzset();
        m_oldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_clock = std::make_unique<ScopedClock>(VantryDate::fromQDateTime(local(2026, 3, 10, 10, 0)));
        gateway.setGatewayConnected(true);
        gateway.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&gateway);
        host.resize(596, 688);
        view = new TWCreateCourseView(QRect(0, 0, 596, 688), &model, &host);
        host.show();
    }

    void TearDown() override
    {
        view->clearReferences();
        delete view;
        GatewayPort::setCurrent(nullptr);
        m_clock.reset();
        QLocale::setDefault(m_oldLocale);
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // Types a whole text into a field and leaves it, as the user does.
    static void type(QLineEdit *field, const QString &value)
    {
        field->setText(value);
        emit field->textEdited(value);
        emit field->editingFinished();
    }

    // Types a whole text into a field of the shown form with the keys, and moves on to another field with
    // Tab.
    void typeAndTab(QLineEdit *field, const QString &value)
    {
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        field->selectAll();
        if (value.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    // The reason shown beside a field, empty while none shows.
    static QString reasonBeside(QLineEdit *field)
    {
        QCoreApplication::processEvents();
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
        return check && check->messageLabel() && !check->messageLabel()->isHidden()
            ? check->messageLabel()->text()
            : QString();
    }

    QStringList alertMessages() const
    {
        QStringList messages;
        for (const Alert &alert : alerts.alerts())
            messages << alert.messageText;
        return messages;
    }

    void openForEditing(const JsonDictPtr &course)
    {
        model.initForCourseEditing(course);
        view->initViewsForCourseEditing();
        view->initDataForCourseEditing();
    }

    static JsonDictPtr course(std::initializer_list<JsonDict::Entry> entries)
    {
        JsonDictPtr dictionary = JsonDict::create({ { text(COURSE_ID_KEY), QStringLiteral("c-1") },
            { text(COURSE_NAME_KEY), QStringLiteral("Astronomy") },
            { text(COURSE_INSTITUTION_NAME_KEY), QStringLiteral("Northfield State") } });
        for (const auto &entry : entries)
            dictionary->insert(entry.first, entry.second);
        return dictionary;
    }

    FakeGatewayPort gateway;
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> scopedAlerts { &alerts };
    TWCreateCourseViewModel model;
    QWidget host;
    TWCreateCourseView *view = nullptr;

private:
    bool m_hadTz = false;
    QByteArray m_oldTz;
    QLocale m_oldLocale;
    std::unique_ptr<ScopedClock> m_clock;
};

TEST_F(CourseForm, ANewFormShowsTodayAndHalfAYearOnAndWaitsForItsRequiredFields)
{
    EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Mar 10, 2026"));
    EXPECT_EQ(view->endDateField()->text(), QStringLiteral("Sep 6, 2026"));
    EXPECT_EQ(model.startDate(), QDate(2026, 3, 10));
    EXPECT_EQ(model.endDate(), QDate(2026, 9, 6));
    EXPECT_EQ(view->createButton()->text(), QStringLiteral("Create"));
    EXPECT_TRUE(view->descriptionLabel1()->isVisibleTo(view));
    EXPECT_EQ(view->toolbar(), nullptr);

    // Filled by the window, the institution does not enable Create until the next re-evaluation.
    view->institutionNameField()->setText(QStringLiteral("Northfield State"));
    EXPECT_FALSE(view->createButton()->isEnabled());
    type(view->courseNameField(), QStringLiteral("Astronomy"));
    EXPECT_TRUE(view->createButton()->isEnabled());

    // The default dates pass the checks unchanged.
    EXPECT_TRUE(view->validateDateFields());
    EXPECT_TRUE(alerts.alerts().isEmpty());
    EXPECT_EQ(view->endDateField()->text(), QStringLiteral("Sep 6, 2026"));
}

TEST_F(CourseForm, NameCourseIdAndTermRefuseTheFiftyFirstCharacter)
{
    const QString fifty(50, QLatin1Char('x'));
    for (QLineEdit *field : { view->courseNameField(), view->courseIdField(), view->termField() }) {
        QTest::keyClicks(field, fifty + QStringLiteral("yz"));
        EXPECT_EQ(field->text(), fifty);
    }
    const QString long_(80, QLatin1Char('i'));
    QTest::keyClicks(view->institutionNameField(), long_);
    EXPECT_EQ(view->institutionNameField()->text(), long_);
}

// A paste longer than the room left is cut to it, and the field says how much room is left as the limit
// nears; a text the course already had stays whole.
TEST_F(CourseForm, APasteIsCutToTheLimitAndTheFieldSaysIt)
{
    const QString sixty = QStringLiteral("Introduction to the Geology of the Northern Coasts, Part One");
    ASSERT_EQ(sixty.size(), 60);
    for (QLineEdit *field : { view->courseNameField(), view->courseIdField(), view->termField() }) {
        QLabel *counter = view->lengthCounterLabel(field);
        ASSERT_NE(counter, nullptr);
        EXPECT_FALSE(counter->isVisibleTo(view));
        QGuiApplication::clipboard()->setText(sixty);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), sixty.left(50));
        EXPECT_TRUE(counter->isVisibleTo(view));
        EXPECT_EQ(counter->text(), QStringLiteral("0 characters left"));
        // Room for three: a paste over a selection of one gives three of its characters.
        field->setText(sixty.left(48));
        field->setSelection(47, 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("ABCDEF"));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text(), sixty.left(47) + QStringLiteral("ABC"));
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(counter->text(), QStringLiteral("1 character left"));
        field->setText(sixty.left(39));
        EXPECT_FALSE(counter->isVisibleTo(view)) << "eleven characters left say nothing yet";
    }

    const QString loaded(300, QLatin1Char('n'));
    openForEditing(course({ { text(COURSE_NAME_KEY), loaded } }));
    EXPECT_EQ(view->courseNameField()->text(), loaded);
}

// A paste is cut between two characters as the reader sees them: never half of an emoji's surrogate pair,
// nor an emoji without its modifier or a letter without its accent.
TEST_F(CourseForm, APasteIsCutBetweenTwoCharacters)
{
    const QString letters(49, QLatin1Char('k'));
    struct Case {
        const char *name;
        QString pasted;
        QString kept;
    };
    const Case cases[] = {
        { "an emoji", letters + QString::fromUtf8("\xF0\x9F\x98\x80"), letters },
        { "an emoji with its skin tone",
            letters.left(48) + QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), letters.left(48) },
        { "a letter and its accent", letters + QStringLiteral("e\u0301"), letters },
        { "a family joined by zero-width joiners",
            letters.left(45)
                + QString::fromUtf8(
                    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"),
            letters.left(45) },
        { "two flags, the second past the limit",
            letters.left(44)
                + QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"),
            letters.left(44) + QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA") },
        { "an emoji that fits", letters.left(48) + QString::fromUtf8("\xF0\x9F\x98\x80"),
            letters.left(48) + QString::fromUtf8("\xF0\x9F\x98\x80") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (QLineEdit *field : { view->courseNameField(), view->courseIdField(), view->termField() }) {
            field->clear();
            QGuiApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(field->text(), c.kept);
            EXPECT_FALSE(field->text().back().isHighSurrogate());
            // Typed past the limit: refused whole, never half.
            QTest::sendKeyEvent(
                QTest::Click, field, Qt::Key_unknown, QString::fromUtf8("\xF0\x9F\x98\x80"), Qt::NoModifier);
            EXPECT_EQ(
                field->text(), c.kept.size() <= 48 ? c.kept + QString::fromUtf8("\xF0\x9F\x98\x80") : c.kept);
        }
    }
}

TEST_F(CourseForm, TypedDatesAreCheckedWithTheirMessages)
{
    struct Case {
        const char *name;
        const char *start;
        const char *end;
        bool leaveStart; // which field the user leaves
        bool passes;
        QStringList alerts;
        const char *startAfter;
        const char *endAfter;
        QDate startCalendarAfter;
        QDate endCalendarAfter;
    };
    const Case cases[] = {
        // A refused date stays as typed, and neither field nor calendar takes another date in its place.
        { "not a start date", "foo", "Sep 6, 2026", true, false,
            { QStringLiteral("Start date must be a valid date.") }, "foo", "Sep 6, 2026", QDate(2026, 3, 10),
            QDate(2026, 9, 6) },
        { "not an end date", "Mar 10, 2026", "someday", false, false,
            { QStringLiteral("End date must be a valid date.") }, "Mar 10, 2026", "someday",
            QDate(2026, 3, 10), QDate(2026, 9, 6) },
        { "end a day before start", "Mar 10, 2026", "Mar 9, 2026", false, false,
            { QStringLiteral("End date must be after start date.") }, "Mar 10, 2026", "Mar 9, 2026",
            QDate(2026, 3, 10), QDate(2026, 9, 6) },
        { "end on the start day", "Mar 10, 2026", "Mar 10, 2026", false, true, {}, "Mar 10, 2026",
            "Mar 10, 2026", QDate(2026, 3, 10), QDate(2026, 3, 10) },
        // Refused, a start moves nothing.
        { "start a year and a day on", "Mar 11, 2027", "Sep 6, 2026", true, false,
            { QStringLiteral("Start date cannot be more than one year from today.") }, "Mar 11, 2027",
            "Sep 6, 2026", QDate(2026, 3, 10), QDate(2026, 9, 6) },
        { "end beyond a year", "Mar 10, 2026", "Mar 11, 2027", false, false,
            { QStringLiteral("End date cannot be more than one year from today.") }, "Mar 10, 2026",
            "Mar 11, 2027", QDate(2026, 3, 10), QDate(2026, 9, 6) },
        // A start that overtakes the end leaves the end as typed: the Save asks about the end.
        { "start after the end", "Oct 1, 2026", "Sep 6, 2026", true, false,
            { QStringLiteral("End date must be after start date.") }, "Oct 1, 2026", "Sep 6, 2026",
            QDate(2026, 10, 1), QDate(2026, 9, 6) },
        { "start after a refused end", "Oct 1, 2026", "Sep 31, 2026", true, false,
            { QStringLiteral("End date must be a valid date.") }, "Oct 1, 2026", "Sep 31, 2026",
            QDate(2026, 10, 1), QDate(2026, 9, 6) },
        { "end a year on", "Mar 10, 2026", "Mar 10, 2027", false, true, {}, "Mar 10, 2026", "Mar 10, 2027",
            QDate(2026, 3, 10), QDate(2027, 3, 10) },
        { "start five years back", "Mar 10, 2021", "Sep 6, 2026", true, true, {}, "Mar 10, 2021",
            "Sep 6, 2026", QDate(2021, 3, 10), QDate(2026, 9, 6) },
        { "start five years and a day back", "Mar 9, 2021", "Sep 6, 2026", true, false,
            { QStringLiteral("Start date cannot be more than five years before today.") }, "Mar 9, 2021",
            "Sep 6, 2026", QDate(2026, 3, 10), QDate(2026, 9, 6) },
        // A year of the Thai Buddhist era (2569 is 2026) is named, whichever date holds it.
        { "an end in the Buddhist era", "Mar 10, 2026", "Mar 2, 2569", false, false,
            { QStringLiteral(
                "End date Mar 2, 2569 looks like a year of the Buddhist calendar: type the date in "
                "the Gregorian calendar.") },
            "Mar 10, 2026", "Mar 2, 2569", QDate(2026, 3, 10), QDate(2026, 9, 6) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAlertPresenter caseAlerts;
        ScopedCurrent<AlertPresenter> scoped(&caseAlerts);
        TWCreateCourseViewModel caseModel;
        TWCreateCourseView form(QRect(0, 0, 596, 688), &caseModel);
        form.startDateField()->setText(text(c.start));
        form.endDateField()->setText(text(c.end));
        EXPECT_EQ(form.validateDateFields(), c.passes);
        QStringList messages;
        for (const Alert &alert : caseAlerts.alerts())
            messages << alert.messageText;
        EXPECT_EQ(messages, c.alerts);
        EXPECT_EQ(form.startDateField()->text(), text(c.startAfter));
        EXPECT_EQ(form.endDateField()->text(), text(c.endAfter));
        EXPECT_EQ(form.startPickerDate().date(), c.startCalendarAfter);
        EXPECT_EQ(form.endPickerDate().date(), c.endCalendarAfter);
        form.clearReferences();
    }
}

TEST_F(CourseForm, LeavingADateFieldChecksItAndAFailedCheckStopsCreate)
{
    Posts posts({ text(kCreateCourseCreateWasPressedNotification) });
    view->institutionNameField()->setText(QStringLiteral("Northfield State"));
    type(view->courseNameField(), QStringLiteral("Astronomy"));

    typeAndTab(view->endDateField(), QStringLiteral("Mar 9, 2026"));
    EXPECT_EQ(alertMessages(), QStringList { QStringLiteral("End date must be after start date.") });
    view->endDateField()->setText(QStringLiteral("Mar 11, 2027"));
    view->create();
    EXPECT_TRUE(posts.seen.isEmpty());

    view->endDateField()->setText(QStringLiteral("Dec 1, 2026"));
    view->create();
    ASSERT_EQ(posts.seen.size(), 1);
    EXPECT_EQ(posts.seen.first().object, view);
    EXPECT_TRUE(posts.seen.first().userInfo.isEmpty());
    EXPECT_EQ(model.endDate(), QDate(2026, 12, 1));

    // Emptied, the start is the window's to report.
    type(view->startDateField(), QString());
    EXPECT_EQ(model.startDate(), QDate());
    EXPECT_FALSE(view->createButton()->isEnabled());
}

// A date the checks refuse stays as typed with the reason beside it, and nothing takes another date in its
// place: not the field, not the model's date the Save sends, not the calendar, not the other date. Left by
// Tab, the alert says why and the keys come back to the refused field; a Save asks again.
TEST_F(CourseForm, ARefusedDateStaysAsTypedWithItsReasonAndKeepsTheKeys)
{
    struct Case {
        const char *name;
        bool endField;
        const char *typed;
        const char *message;
        // What the reader says beside the message, where the text comes close to a date.
        const char *why = "";
    };
    const Case cases[] = {
        { "no start date", false, "foo", "Start date must be a valid date." },
        { "a start a year and a day on", false, "Mar 11, 2027",
            "Start date cannot be more than one year from today." },
        { "a start five years and a day back", false, "Mar 9, 2021",
            "Start date cannot be more than five years before today." },
        { "no end date", true, "Sep 31, 2026", "End date must be a valid date.",
            " That day does not exist." },
        { "an end before the start", true, "Mar 9, 2026", "End date must be after start date." },
        { "an end a year and a day on", true, "Mar 11, 2027",
            "End date cannot be more than one year from today." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit *field = c.endField ? view->endDateField() : view->startDateField();
        const qsizetype shown = alerts.alerts().size();
        typeAndTab(field, text(c.typed));
        EXPECT_EQ(alertMessages().mid(shown), QStringList { text(c.message) });
        EXPECT_EQ(QApplication::focusWidget(), field) << "the keys come back to the refused field";
        EXPECT_EQ(field->text(), text(c.typed));
        EXPECT_EQ(reasonBeside(field), text(c.message) + text(c.why));
        EXPECT_EQ(
            view->startDateField()->text(), c.endField ? QStringLiteral("Mar 10, 2026") : text(c.typed));
        EXPECT_EQ(view->endDateField()->text(), c.endField ? text(c.typed) : QStringLiteral("Sep 6, 2026"));
        EXPECT_EQ(model.startDate(), QDate(2026, 3, 10));
        EXPECT_EQ(model.endDate(), QDate(2026, 9, 6));
        EXPECT_EQ(view->startPickerDate().date(), QDate(2026, 3, 10));
        EXPECT_EQ(view->endPickerDate().date(), QDate(2026, 9, 6));

        // The Save's check refuses it again, as typed.
        EXPECT_FALSE(view->validateDateFields());
        EXPECT_EQ(alertMessages().mid(shown), (QStringList { text(c.message), text(c.message) }));
        EXPECT_EQ(field->text(), text(c.typed));
        EXPECT_EQ(model.endDate(), QDate(2026, 9, 6));

        // Mended, the reason goes.
        typeAndTab(field, c.endField ? QStringLiteral("Sep 6, 2026") : QStringLiteral("Mar 10, 2026"));
        EXPECT_EQ(reasonBeside(field), QString());
        EXPECT_EQ(alertMessages().size(), shown + 2);
    }
}

// A start typed past the end changes nothing of the end: the end keeps its text, refused or taken, with the
// reason beside it, the date kept for the Save is the end last taken, and the Save asks about the end.
TEST_F(CourseForm, AStartPastTheEndLeavesTheEndAsTypedForTheSaveToAsk)
{
    struct Case {
        const char *name;
        const char *end;
        QStringList alertsTypingTheEnd;
        const char *message;
        const char *why = "";
    };
    const Case cases[] = {
        { "a refused end", "Sep 31, 2026", { QStringLiteral("End date must be a valid date.") },
            "End date must be a valid date.", " That day does not exist." },
        { "a taken end overtaken", "Sep 6, 2026", {}, "End date must be after start date." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Posts posts({ text(kCreateCourseCreateWasPressedNotification) });
        view->institutionNameField()->setText(QStringLiteral("Northfield State"));
        type(view->courseNameField(), QStringLiteral("Astronomy"));
        typeAndTab(view->startDateField(), QStringLiteral("Mar 10, 2026"));
        const qsizetype shown = alerts.alerts().size();
        typeAndTab(view->endDateField(), text(c.end));
        EXPECT_EQ(alertMessages().mid(shown), c.alertsTypingTheEnd);

        typeAndTab(view->startDateField(), QStringLiteral("Oct 1, 2026"));
        EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Oct 1, 2026"));
        EXPECT_EQ(view->endDateField()->text(), text(c.end));
        EXPECT_EQ(reasonBeside(view->endDateField()), text(c.message) + text(c.why));
        EXPECT_EQ(alertMessages().mid(shown), c.alertsTypingTheEnd)
            << "the start says nothing of the end aloud";
        EXPECT_EQ(model.endDate(), QDate(2026, 9, 6));
        EXPECT_EQ(view->endPickerDate().date(), QDate(2026, 9, 6));

        // The Save asks about the end, as typed, and sends nothing.
        view->create();
        EXPECT_EQ(alertMessages().mid(shown), c.alertsTypingTheEnd + QStringList { text(c.message) });
        EXPECT_TRUE(posts.seen.isEmpty());
        EXPECT_FALSE(view->validateDateFields());
        EXPECT_EQ(view->endDateField()->text(), text(c.end));
        EXPECT_EQ(model.endDate(), QDate(2026, 9, 6));

        // Put right, the reason goes and the Save sends the end typed.
        typeAndTab(view->endDateField(), QStringLiteral("Oct 20, 2026"));
        EXPECT_EQ(reasonBeside(view->endDateField()), QString());
        view->create();
        EXPECT_EQ(posts.seen.size(), 1);
        EXPECT_EQ(model.endDate(), QDate(2026, 10, 20));
        typeAndTab(view->endDateField(), QStringLiteral("Sep 6, 2026"));
        EXPECT_EQ(alertMessages().last(), QStringLiteral("End date must be after start date."));
    }
}

// A date field left for something other than another field of the form (another window takes the keys, as
// a question does as the program quits; Cancel; Create) says why beside it and raises no alert of its own:
// one question at a time, and Cancel cancels.
TEST_F(CourseForm, ARefusedDateLeftForAnotherWindowOrCancelRaisesNoAlert)
{
    Posts posts({ text(kCreateCourseCancelWasPressedNotification) });
    QLineEdit *end = view->endDateField();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, QStringLiteral("someday"));
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(reasonBeside(end), QStringLiteral("End date must be a valid date."));
    EXPECT_EQ(end->text(), QStringLiteral("someday"));

    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    end->setFocus();
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(posts.names(), QStringList { text(kCreateCourseCancelWasPressedNotification) });
}

// Every language Qt has: the form takes a day typed in one of the language's everyday forms, shows it in the
// language's own short form and keeps it for the Save; a text that names no day stays as typed with the
// reason beside it, and the date kept for the Save is not changed.
TEST_F(CourseForm, EveryLanguageTakesItsEverydayDatesAndKeepsARefusedOneAsTyped)
{
    const QList<QLocale> languages
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(languages.size(), 500);
    QLineEdit *start = view->startDateField();
    QLineEdit *end = view->endDateField();
    const QDate kept(2026, 9, 6);
    const QDate typedDay(2027, 2, 3);
    for (const QLocale &language : languages) {
        SCOPED_TRACE(language.name().toStdString());
        QLocale::setDefault(language);
        const auto formatter = TWDateFormatter::courseDateFormatter();
        start->setText(formatter->stringFromDate(QDate(2026, 3, 10).startOfDay()));
        const QString written = formatter->stringFromDate(kept.startOfDay());
        end->setText(written);
        ASSERT_TRUE(view->validateDateFields()) << written.toStdString();
        ASSERT_EQ(model.endDate(), kept);

        const qsizetype shown = alerts.alerts().size();
        for (const QString &refused : { QStringLiteral("31/31/31"), QStringLiteral("someday") }) {
            end->setText(refused);
            emit end->textEdited(refused);
            EXPECT_FALSE(view->validateDateFields());
            EXPECT_EQ(end->text(), refused);
            EXPECT_TRUE(reasonBeside(end).startsWith(QStringLiteral("End date must be a valid date.")));
            EXPECT_EQ(model.endDate(), kept);
            EXPECT_EQ(view->endPickerDate().date(), kept);
        }
        EXPECT_EQ(alerts.alerts().size(), shown + 2);

        for (const QString &typed : EverydayDates::takenForms(language, typedDay)) {
            end->setText(typed);
            emit end->textEdited(typed);
            EXPECT_TRUE(view->validateDateFields()) << typed.toStdString();
            EXPECT_EQ(view->endPickerDate().date(), typedDay) << typed.toStdString();
            EXPECT_EQ(model.endDate(), typedDay) << typed.toStdString();
        }
        // Two digits where the year comes first and whole are refused, and the reader's reason said.
        if (EverydayDates::writesYearFirstAndWhole(language.dateFormat(QLocale::ShortFormat))) {
            const QString twoDigits = EverydayDates::everydayForms(language, typedDay, { false }).first();
            end->setText(twoDigits);
            emit end->textEdited(twoDigits);
            EXPECT_FALSE(view->validateDateFields()) << twoDigits.toStdString();
            EXPECT_TRUE(reasonBeside(end).contains(u"writes the year with four digits"))
                << twoDigits.toStdString();
        }
    }
}

TEST_F(CourseForm, TheStartCalendarCoversTheMondayRowUntilADateIsPicked)
{
    view->meetingTimeButton(0)->setChecked(true);
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    EXPECT_TRUE(view->startDatePicker()->isVisible());
    // It offers the days a start takes: five years back to a year on.
    EXPECT_EQ(view->startDatePicker()->minimumDate(), QDate(2021, 3, 10));
    EXPECT_EQ(view->startDatePicker()->maximumDate(), QDate(2027, 3, 10));
    EXPECT_FALSE(view->meetingTimeButton(0)->isVisible());
    EXPECT_FALSE(view->weekdayLabel(0)->isVisible());
    EXPECT_FALSE(view->meetingTimeSelectionDatePicker(0)->isVisible());

    emit view->startDatePicker()->clicked(QDate(2026, 4, 2));
    EXPECT_FALSE(view->startDatePicker()->isVisible());
    EXPECT_TRUE(view->meetingTimeButton(0)->isVisible());
    EXPECT_TRUE(view->meetingTimeSelectionDatePicker(0)->isVisible());
    EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Apr 2, 2026"));
    EXPECT_EQ(model.startDate(), QDate(2026, 4, 2));

    QTest::mouseClick(view->endDateField(), Qt::LeftButton);
    EXPECT_TRUE(view->endDatePicker()->isVisible());
    EXPECT_TRUE(view->meetingTimeButton(0)->isVisible());
    EXPECT_EQ(view->endDatePicker()->maximumDate(), QDate(2027, 3, 10));
    emit view->endDatePicker()->clicked(QDate(2026, 6, 30));
    EXPECT_FALSE(view->endDatePicker()->isVisible());
    EXPECT_EQ(model.endDate(), QDate(2026, 6, 30));

    // Typing into the start field closes its calendar.
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    emit view->startDateField()->textEdited(QStringLiteral("Apr"));
    EXPECT_FALSE(view->startDatePicker()->isVisible());
    EXPECT_TRUE(view->meetingTimeButton(0)->isVisible());
}

TEST_F(CourseForm, MeetingTimesFollowTheirBoxesAndUncheckedDaysTakeTheLastTimeSet)
{
    constexpr int tuesday = 1;
    constexpr int thursday = 3;
    for (int day = 0; day < 7; ++day)
        EXPECT_FALSE(view->meetingTimeSelectionDatePicker(day)->isVisible());
    EXPECT_EQ(view->meetingTimeSelectionDatePicker(0)->time(), QTime(9, 0)); // 8:00 central, in New York

    view->meetingTimeButton(tuesday)->setChecked(true);
    EXPECT_TRUE(view->meetingTimeSelectionDatePicker(tuesday)->isVisible());
    view->meetingTimeSelectionDatePicker(tuesday)->setTime(QTime(10, 30));
    view->meetingTimeButton(thursday)->setChecked(true);
    EXPECT_EQ(view->meetingTimeSelectionDatePicker(thursday)->time(), QTime(10, 30));
    view->meetingTimeSelectionDatePicker(thursday)->setTime(QTime(13, 15));
    EXPECT_EQ(view->meetingTimeSelectionDatePicker(tuesday)->time(), QTime(10, 30));
    EXPECT_EQ(view->meetingTimeSelectionDatePicker(6)->time(), QTime(13, 15));

    view->meetingTimeButton(tuesday)->setChecked(false);
    EXPECT_FALSE(view->meetingTimeSelectionDatePicker(tuesday)->isVisible());
}

// A meeting time is typed as in any time field: into the whole field, or over the part the caret is in.
TEST_F(CourseForm, AMeetingTimeCanBeTyped)
{
    struct Case {
        const char *name;
        std::function<void(QDateTimeEdit *)> reach;
        const char *typed;
        QTime time;
    };
    const auto everything = [](QDateTimeEdit *picker) {
        picker->setFocus();
        QTest::keySequence(picker, QKeySequence::SelectAll);
    };
    const auto clickOnTheHour = [](QDateTimeEdit *picker) {
        QLineEdit *text = picker->findChild<QLineEdit *>();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2));
    };
    const auto tabbedInto = [this](QDateTimeEdit *picker) {
        view->meetingTimeButton(1)->setFocus();
        QTest::keyClick(view->meetingTimeButton(1), Qt::Key_Tab);
        ASSERT_TRUE(picker->hasFocus());
    };
    const Case cases[] = {
        { "the whole field", everything, "10:30", QTime(10, 30) },
        { "the whole field, afternoon", everything, "2:15 PM", QTime(14, 15) },
        { "the whole field, a day's clock", everything, "14:45", QTime(14, 45) },
        { "the hour clicked", clickOnTheHour, "10:30", QTime(10, 30) },
        { "tabbed into", tabbedInto, "11:05", QTime(11, 5) },
    };
    constexpr int tuesday = 1;
    view->meetingTimeButton(tuesday)->setChecked(true);
    QDateTimeEdit *picker = view->meetingTimeSelectionDatePicker(tuesday);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        picker->setTime(QTime(9, 0));
        c.reach(picker);
        QTest::keyClicks(picker, QString::fromLatin1(c.typed));
        view->courseNameField()->setFocus();
        EXPECT_EQ(picker->time().toString(QStringLiteral("HH:mm")), c.time.toString(QStringLiteral("HH:mm")))
            << picker->text().toStdString();
    }
}

// A meeting time that names no time stays as typed with the reason under the field, and the field's time
// stays what it was: "13:75" is never 13:07, nor "25:00" 2:00 AM, nor does leaving the field put the old time
// back without a word.
TEST_F(CourseForm, AMeetingTimeThatNamesNoTimeStaysAsTypedWithTheReason)
{
    constexpr int tuesday = 1;
    view->meetingTimeButton(tuesday)->setChecked(true);
    QDateTimeEdit *picker = view->meetingTimeSelectionDatePicker(tuesday);
    QLineEdit *text = picker->findChild<QLineEdit *>();
    ASSERT_NE(text, nullptr);
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const TWNumericFieldCheck *check = TWNumericFieldCheck::of(text);
    ASSERT_NE(check, nullptr);
    // Left by the focus going elsewhere (a click) and by Tab, which would otherwise step to the minutes.
    for (const bool tab : { false, true })
        for (const char *typed : { "13:75", "25:00", "1e309", "2:3", "abc", "0:00 PM", "" }) {
            SCOPED_TRACE(typed);
            SCOPED_TRACE(tab ? "Tab" : "focus elsewhere");
            picker->setTime(QTime(9, 0));
            picker->setFocus();
            QTest::keySequence(picker, QKeySequence::SelectAll);
            QTest::keyClicks(picker, QString::fromLatin1(typed));
            if (*typed == 0)
                QTest::keyClick(picker, Qt::Key_Backspace);
            EXPECT_EQ(text->text(), QString::fromLatin1(typed)) << "every key lands as typed";
            if (tab) {
                QTest::keyClick(picker, Qt::Key_Tab);
                EXPECT_FALSE(picker->hasFocus()) << "Tab leaves the field";
            } else {
                view->courseNameField()->setFocus();
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(text->text(), QString::fromLatin1(typed)) << "left as typed";
            EXPECT_EQ(picker->time(), QTime(9, 0)) << "no other time is taken";
            ASSERT_NE(check->messageLabel(), nullptr);
            EXPECT_FALSE(check->messageLabel()->isHidden());
            EXPECT_EQ(check->messageLabel()->text(), QString::fromLatin1(kMeetingTimeRefusalMessage));
        }
    // Mended, the reason goes and the time is the one typed.
    picker->setFocus();
    QTest::keySequence(picker, QKeySequence::SelectAll);
    QTest::keyClicks(picker, QStringLiteral("13:45"));
    view->courseNameField()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->time(), QTime(13, 45));
    EXPECT_TRUE(check->messageLabel()->isHidden());
}

TEST_F(CourseForm, TheEditLoadFillsTheFormAndTheModelsDates)
{
    const qint64 wednesdayEarly = local(2026, 3, 11, 9, 0).toSecsSinceEpoch();
    const qint64 wednesdayLate = local(2026, 3, 18, 14, 45).toSecsSinceEpoch();
    const qint64 friday = local(2026, 3, 13, 11, 0).toSecsSinceEpoch();
    openForEditing(course({ { text(COURSE_START_DATE_KEY), local(2026, 1, 12).toSecsSinceEpoch() },
        { text(COURSE_END_DATE_KEY), local(2026, 5, 8).toSecsSinceEpoch() },
        { text(COURSE_MEETING_TIMES_KEY), JsonList::create({ wednesdayEarly, friday, wednesdayLate }) } }));

    EXPECT_EQ(view->createButton()->text(), QStringLiteral("Save"));
    EXPECT_TRUE(view->createButton()->isEnabled());
    EXPECT_FALSE(view->descriptionLabel1()->isVisibleTo(view));
    EXPECT_EQ(view->institutionNameField()->text(), QStringLiteral("Northfield State"));
    EXPECT_EQ(view->courseNameField()->text(), QStringLiteral("Astronomy"));
    EXPECT_EQ(view->courseIdField()->text(), QString());
    EXPECT_EQ(view->termField()->text(), QString());
    EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Jan 12, 2026"));
    EXPECT_EQ(view->endDateField()->text(), QStringLiteral("May 8, 2026"));
    // A save that skips the date checks reads these: they are the course's, not a new form's.
    EXPECT_EQ(model.startDate(), QDate(2026, 1, 12));
    EXPECT_EQ(model.endDate(), QDate(2026, 5, 8));

    const QList<int> checked = { 2, 4 };
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(view->meetingTimeButton(day)->isChecked(), checked.contains(day)) << day;
        EXPECT_EQ(view->meetingTimeSelectionDatePicker(day)->isVisible(), checked.contains(day)) << day;
    }
    EXPECT_EQ(view->meetingTimeSelectionDatePicker(2)->dateTime().toSecsSinceEpoch(), wednesdayLate);
    EXPECT_EQ(view->meetingTimeSelectionDatePicker(4)->dateTime().toSecsSinceEpoch(), friday);
}

TEST_F(CourseForm, TheEditLoadReadsDatesPast2038)
{
    const qint64 start = local(2038, 9, 1).toSecsSinceEpoch();
    const qint64 end = local(2039, 1, 20).toSecsSinceEpoch();
    ASSERT_GT(start, qint64(INT32_MAX));
    openForEditing(course({ { text(COURSE_START_DATE_KEY), start }, { text(COURSE_END_DATE_KEY), end },
        { text(COURSE_MEETING_TIMES_KEY),
            JsonList::create({ local(2039, 1, 21, 8, 0).toSecsSinceEpoch() }) } }));
    EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Sep 1, 2038"));
    EXPECT_EQ(view->endDateField()->text(), QStringLiteral("Jan 20, 2039"));
    EXPECT_EQ(view->startPickerDate().toSecsSinceEpoch(), start);
    EXPECT_TRUE(view->meetingTimeButton(4)->isChecked()); // a Friday
}

// An edited course that started long ago passes the checks with its own start, and its calendar reaches
// back to it; another start as far back is refused.
TEST_F(CourseForm, AnEditedCoursesOwnStartFarBackPassesTheChecks)
{
    openForEditing(course({ { text(COURSE_START_DATE_KEY), local(2003, 1, 6, 9, 30).toSecsSinceEpoch() },
        { text(COURSE_END_DATE_KEY), local(2026, 5, 8).toSecsSinceEpoch() } }));
    EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Jan 6, 2003"));
    EXPECT_TRUE(view->validateDateFields());
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(model.startDate(), QDate(2003, 1, 6));
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    EXPECT_EQ(view->startDatePicker()->minimumDate(), QDate(2003, 1, 6));
    view->closeCalendars();

    view->startDateField()->setText(QStringLiteral("Jan 5, 2003"));
    EXPECT_FALSE(view->validateDateFields());
    EXPECT_EQ(alertMessages(),
        QStringList { QStringLiteral("Start date cannot be more than five years before today.") });
    EXPECT_EQ(model.startDate(), QDate(2003, 1, 6));
}

// A course an earlier fault stored with a Persian year read as a Gregorian one (1405 for 2027) is still saved
// unchanged: its own dates are not refused for the calendar their year looks like.
TEST_F(CourseForm, AnEditedCoursesOwnDatesInAnotherCalendarsYearsPassTheChecks)
{
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    openForEditing(course({ { text(COURSE_START_DATE_KEY), local(1405, 11, 15).toSecsSinceEpoch() },
        { text(COURSE_END_DATE_KEY), local(1406, 3, 31).toSecsSinceEpoch() } }));
    EXPECT_TRUE(view->validateDateFields());
    EXPECT_EQ(alertMessages().join(u'|').toStdString(), "");
    EXPECT_EQ(model.startDate(), QDate(1405, 11, 15));
    EXPECT_EQ(model.endDate(), QDate(1406, 3, 31));
}

// Every day the start calendar of an edited course offers is one the checks take: a day picked there is never
// refused by the Save that follows.
TEST_F(CourseForm, EveryDayTheStartCalendarOffersIsTakenByTheChecks)
{
    openForEditing(course({ { text(COURSE_START_DATE_KEY), local(2003, 1, 6, 9, 30).toSecsSinceEpoch() },
        { text(COURSE_END_DATE_KEY), local(2026, 5, 8).toSecsSinceEpoch() } }));
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    ASSERT_TRUE(view->startDatePicker()->isVisible());
    const QDate picked = view->startDatePicker()->minimumDate().addDays(1);
    emit view->startDatePicker()->clicked(picked);
    ASSERT_EQ(model.startDate(), picked);

    EXPECT_TRUE(view->validateDateFields()) << "picked " << picked.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(alertMessages().join(u'|').toStdString(), "");
    EXPECT_EQ(model.startDate(), picked);
}

// A day the form itself wrote into a field is the day it holds: a language that writes two-digit years never
// reads it again a century on. Here an edited German course of 1975 has its end moved by a fortnight.
TEST_F(CourseForm, ADayTheFormWroteIsNotReadAgainInAnotherCentury)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    openForEditing(course({ { text(COURSE_START_DATE_KEY), local(1975, 2, 1, 9, 30).toSecsSinceEpoch() },
        { text(COURSE_END_DATE_KEY), local(1975, 6, 30, 12, 0).toSecsSinceEpoch() } }));
    ASSERT_EQ(view->endDateField()->text(), QStringLiteral("30.06.75"));

    view->endDateField()->setText(QStringLiteral("14.07.1975"));
    ASSERT_TRUE(view->validateDateFields());
    ASSERT_EQ(model.endDate(), QDate(1975, 7, 14));
    // The check wrote the end in the language's own form; the Save checks again.
    EXPECT_TRUE(view->validateDateFields())
        << "the end now reads " << view->endDateField()->text().toStdString();
    EXPECT_EQ(alertMessages().join(u'|').toStdString(), "");
    EXPECT_EQ(model.endDate(), QDate(1975, 7, 14));
}

// A year of another calendar is named in the reason however it is written: a Thai Buddhist-era year with the
// two digits the Thai short date writes, and a day that only the other calendar's month has. Today is
// 10 March 2026: 10 March 2569 of the Buddhist era, 19 Esfand 1404 of the Persian calendar.
TEST_F(CourseForm, AYearOfAnotherCalendarIsNamedHoweverItIsWritten)
{
    struct Row {
        QLocale locale;
        bool endField;
        const char *typed;
        const char *calendar;
    };
    const QLocale thai(QLocale::Thai, QLocale::Thailand);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const Row rows[] = {
        // As the Thai short date ("d/M/yy") writes a year: 69 for 2569, today's.
        { thai, false, "10/3/69", "Buddhist" },
        { thai, true, "10/9/69", "Buddhist" },
        // The 31st of Tir, Shahrivar and Ordibehesht: no Gregorian April, June or February has it.
        { persian, false, "1404/4/31", "Persian" },
        { persian, false, "1404/6/31", "Persian" },
        { persian, false, "1404/2/31", "Persian" },
        // 29 February of 2571 (2028, a leap year); read as the Gregorian 2571, which is none.
        { thai, true, "29/2/2571", "Buddhist" },
    };
    for (const Row &row : rows) {
        const QString typed = QString::fromUtf8(row.typed);
        SCOPED_TRACE(row.locale.name().toStdString() + (row.endField ? " end " : " start ") + row.typed);
        QLocale::setDefault(row.locale);
        // The other date, as this language writes it: today's start, or half a year on.
        view->startDateField()->setText(
            TWDateFormatter::courseDateFormatter()->stringFromDate(local(2026, 3, 10)));
        view->endDateField()->setText(
            TWDateFormatter::courseDateFormatter()->stringFromDate(local(2026, 9, 6)));
        QLineEdit *field = row.endField ? view->endDateField() : view->startDateField();
        field->setText(typed);
        const qsizetype shown = alerts.alerts().size();
        EXPECT_FALSE(view->validateDateFields());
        const QString reason = QStringLiteral(
            "%1 date %2 looks like a year of the %3 calendar: type the date in the Gregorian calendar.")
                                   .arg(row.endField ? QStringLiteral("End") : QStringLiteral("Start"), typed,
                                       QString::fromLatin1(row.calendar));
        EXPECT_EQ(alertMessages().mid(shown).join(u'|').toStdString(), reason.toStdString());
        EXPECT_EQ(field->text(), typed);
    }
}

// A two-digit year stands for the Buddhist era only where people count it: a German "80" is 1980, and its
// start is refused for lying years back, not for a calendar the instructor never used.
TEST_F(CourseForm, ATwoDigitYearIsNamedForTheBuddhistEraOnlyWherePeopleCountIt)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char *typed;
        const char *reason;
    } rows[] = {
        { "1.2.80", "Start date cannot be more than five years before today." },
        { "1.2.69", "Start date cannot be more than one year from today." },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        view->startDateField()->setText(QString::fromLatin1(row.typed));
        const qsizetype shown = alerts.alerts().size();
        EXPECT_FALSE(view->validateDateFields());
        EXPECT_EQ(alertMessages().mid(shown), QStringList { QString::fromLatin1(row.reason) });
    }
}

// A day picked in the calendar was typed by no one: an edited course stored with a Persian year read as a
// Gregorian one offers days of that year, and the checks take them.
TEST_F(CourseForm, ADayPickedInTheCalendarIsNotNamedForAnotherCalendar)
{
    openForEditing(course({ { text(COURSE_START_DATE_KEY), local(1405, 11, 15).toSecsSinceEpoch() },
        { text(COURSE_END_DATE_KEY), local(1406, 3, 31).toSecsSinceEpoch() } }));
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    ASSERT_EQ(view->startDatePicker()->minimumDate(), QDate(1405, 11, 15));
    emit view->startDatePicker()->clicked(QDate(1405, 11, 16));
    EXPECT_TRUE(view->validateDateFields());
    EXPECT_EQ(alertMessages().join(u'|').toStdString(), "");
    EXPECT_EQ(model.startDate(), QDate(1405, 11, 16));
}

TEST_F(CourseForm, ACourseWithoutDatesLoadsEmptyDatesThatTheChecksPass)
{
    openForEditing(course({ { text(COURSE_COURSE_ID_KEY), QStringLiteral("AST-101") },
        { text(COURSE_TERM_KEY), QStringLiteral("Fall 2026") }, { text(COURSE_END_DATE_KEY), 0 } }));
    EXPECT_EQ(view->courseIdField()->text(), QStringLiteral("AST-101"));
    EXPECT_EQ(view->termField()->text(), QStringLiteral("Fall 2026"));
    EXPECT_EQ(view->startDateField()->text(), QString());
    EXPECT_EQ(view->endDateField()->text(), QString());
    EXPECT_EQ(model.startDate(), QDate());
    EXPECT_EQ(model.endDate(), QDate());
    EXPECT_TRUE(view->validateDateFields());
    EXPECT_TRUE(alerts.alerts().isEmpty());

    // A click on an empty date fills it with the default again.
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    EXPECT_EQ(view->startDateField()->text(), QStringLiteral("Mar 10, 2026"));
    EXPECT_EQ(model.startDate(), QDate(2026, 3, 10));
    QTest::mouseClick(view->endDateField(), Qt::LeftButton);
    EXPECT_EQ(model.endDate(), QDate(2026, 9, 6));
}

TEST_F(CourseForm, FreezingDisablesEveryControlAndTurnsTheLinksBlack)
{
    openForEditing(course({}));
    view->controlsShouldBeEnabled(false);
    QList<QWidget *> controls
        = { view->createButton(), view->cancelButton(), view->institutionNameField(), view->courseNameField(),
              view->courseIdField(), view->termField(), view->startDatePicker(), view->endDatePicker() };
    for (int day = 0; day < 7; ++day)
        controls << view->meetingTimeButton(day) << view->meetingTimeSelectionDatePicker(day)
                 << view->weekdayLabel(day);
    for (QAbstractButton *tab : view->keloPollingCourseOptionsTabControls()->buttons())
        controls << tab;
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_FALSE(view->startDateField()->isLinkEnabled());
    EXPECT_FALSE(view->endDateField()->isLinkEnabled());
    EXPECT_EQ(view->startDateField()->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_FALSE(view->cannotFindYourInstitutionLabel()->isEnabled());
    EXPECT_FALSE(model.isSubfrequency1AButtonEnabled());
    QTest::mouseClick(view->startDateField(), Qt::LeftButton);
    EXPECT_FALSE(view->startDatePicker()->isVisible());

    model.setIsControlsEnabled(false);
    for (QAction *item : view->toolbar()->actions())
        EXPECT_FALSE(item->isEnabled());
    model.setIsControlsEnabled(true);
    view->controlsShouldBeEnabled(true);
    for (QWidget *control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(view->startDateField()->isLinkEnabled());
    EXPECT_NE(view->startDateField()->palette().color(QPalette::Text), QColor(Qt::black));
    for (QAction *item : view->toolbar()->actions())
        EXPECT_TRUE(item->isEnabled());
}

TEST_F(CourseForm, TheButtonsAndTheLinkPostTheirPresses)
{
    Posts posts(
        { text(kCreateCourseCancelWasPressedNotification), text(kCreateCourseFindCourseLinkNotification) });
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(view->cannotFindYourInstitutionLabel(), Qt::LeftButton);
    EXPECT_EQ(posts.names(),
        (QStringList { text(kCreateCourseCancelWasPressedNotification),
            text(kCreateCourseFindCourseLinkNotification) }));
    for (const Notification &n : posts.seen)
        EXPECT_EQ(n.object, view);
}

TEST_F(CourseForm, APickedInstitutionFillsTheFieldAndHidesTheList)
{
    TWScrollListView *list = view->institutionCompletionScrollListView();
    EXPECT_FALSE(list->isVisible());
    type(view->courseNameField(), QStringLiteral("Astronomy"));
    list->show();
    NotificationCenter::defaultCenter().post(text(kCreateCourseScrollListRowClickedNotification), list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(view->institutionNameField()->text(), QString());

    NotificationCenter::defaultCenter().post(text(kCreateCourseScrollListRowClickedNotification), list,
        { { text(kScrollListInstitutionNameKey), QStringLiteral("Northfield State") } });
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(view->institutionNameField()->text(), QStringLiteral("Northfield State"));
    EXPECT_TRUE(view->createButton()->isEnabled());
}

TEST_F(CourseForm, TheSettingsToolbarPostsItsPanesAndTakesTheButtonsAlong)
{
    openForEditing(course({}));
    QStringList identifiers;
    for (QAction *item : view->toolbar()->actions())
        identifiers << item->data().toString();
    EXPECT_EQ(identifiers,
        (QStringList { QStringLiteral("Course Details"), QStringLiteral("LMS Sync"),
            QStringLiteral("clickersSettingsTab"), QStringLiteral("KELO Polling"),
            QStringLiteral("KELO Quizzing") }));
    EXPECT_EQ(view->toolbar()->actions().at(0)->toolTip(), QStringLiteral("View course details Astronomy"));
    EXPECT_EQ(view->toolbar()->actions().at(2)->toolTip(), QStringLiteral("View Movira options Astronomy"));

    Posts posts({ text(kCreateCourseToggleCourseDetailsNotification),
        text(kCreateCourseToggleLmsSyncNotification), text(kCreateCourseToggleClickersOptionsNotification),
        text(kCreateCourseTogglePollingOptionsNotification), text(kToggleQuizzingTabNotification) });
    QWidget *polling = view->containerViewForPollingOptions();
    view->toolbar()->actions().at(3)->trigger();
    EXPECT_EQ(view->createButton()->parentWidget(), polling);
    EXPECT_EQ(view->cancelButton()->parentWidget(), polling);
    for (int i : { 1, 2, 4, 0 })
        view->toolbar()->actions().at(i)->trigger();
    EXPECT_EQ(view->createButton()->parentWidget(), view);
    EXPECT_EQ(view->cancelButton()->parentWidget(), view);
    EXPECT_EQ(posts.names(),
        (QStringList { text(kCreateCourseTogglePollingOptionsNotification),
            text(kCreateCourseToggleLmsSyncNotification),
            text(kCreateCourseToggleClickersOptionsNotification), text(kToggleQuizzingTabNotification),
            text(kCreateCourseToggleCourseDetailsNotification) }));
    for (const Notification &n : posts.seen)
        EXPECT_EQ(n.object, view);
}

TEST_F(CourseForm, ThePollingTabsShowOnePaneEach)
{
    openForEditing(course({}));
    QButtonGroup *tabs = view->keloPollingCourseOptionsTabControls();
    EXPECT_EQ(tabs->checkedId(), 0);
    struct Row {
        int tag;
        bool polling, scoring, toolbar;
    };
    for (const Row &row :
        { Row { 1, true, false, true }, Row { 2, true, true, false }, Row { 0, false, true, true } }) {
        tabs->button(row.tag)->click();
        EXPECT_EQ(model.isPollingSettingsViewHidden(), row.polling) << row.tag;
        EXPECT_EQ(model.isScoringViewHidden(), row.scoring) << row.tag;
        EXPECT_EQ(model.isToolbarViewHidden(), row.toolbar) << row.tag;
    }
    view->tabWasPressed(7);
    EXPECT_FALSE(model.isPollingSettingsViewHidden());
}

TEST_F(CourseForm, TheBaseFrequencyStartsFromTheCourseAndFollowsTheStation)
{
    openForEditing(course({ { text(COURSE_SETTINGS_KEY),
        JsonDict::create({ { text(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY), QStringLiteral("C") } }) } }));
    EXPECT_EQ(model.subfrequency1CButtonState(), 1);
    EXPECT_EQ(model.subfrequency1AButtonState(), 0);
    EXPECT_EQ(model.subfrequency2AButtonState(), 1);
    EXPECT_TRUE(model.isSubfrequency2DButtonEnabled());
    EXPECT_FALSE(model.isGatewayFirmwareContainerViewIsHidden());

    // The station is pulled out and plugged in again, as the application's USB watch tells the gateway port.
    gateway.setIsMoviraGatewayConnected(false);
    for (bool enabled : { model.isSubfrequency1AButtonEnabled(), model.isSubfrequency1DButtonEnabled(),
             model.isSubfrequency2AButtonEnabled(), model.isSubfrequency2DButtonEnabled() })
        EXPECT_FALSE(enabled);
    gateway.setIsMoviraGatewayConnected(true);
    EXPECT_TRUE(model.isSubfrequency1BButtonEnabled());
    EXPECT_TRUE(model.isSubfrequency2CButtonEnabled());

    // A form that let go of its references no longer follows the station.
    view->clearReferences();
    gateway.setIsMoviraGatewayConnected(false);
    EXPECT_TRUE(model.isSubfrequency1BButtonEnabled());
}

TEST_F(CourseForm, AnEditedFormLeavesOutTheIntroductionsRowsAndKeepsItsButtonsAtTheBottom)
{
    const int institutionTop = view->institutionNameField()->y();
    const int cancelTop = view->cancelButton()->y();
    openForEditing(course({}));
    EXPECT_FALSE(view->descriptionLabel1()->isVisibleTo(&host));
    // Nothing is left above the institution row but the form's margin.
    EXPECT_LE(view->institutionNameField()->y(), 30);
    EXPECT_LT(view->institutionNameField()->y(), institutionTop);
    EXPECT_EQ(view->cancelButton()->y(), cancelTop);
    EXPECT_EQ(view->startDatePicker()->y(), view->startDateField()->geometry().bottom() + 1);
}

TEST_F(CourseForm, OpenedFromARunningSessionTheFrequencyAndPollingSettingsAreLocked)
{
    Posts posts({ text(kPollingSettingsControlsShouldBeEnabledNotification) });
    model.setIsNotCurrentSession(false);
    openForEditing(course({ { text(COURSE_SETTINGS_KEY),
        JsonDict::create({ { text(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY), QStringLiteral("Z") },
            { text(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY), QStringLiteral("B") } }) } }));
    const qint64 group1[] = { model.subfrequency1AButtonState(), model.subfrequency1BButtonState(),
        model.subfrequency1CButtonState(), model.subfrequency1DButtonState() };
    for (qint64 state : group1)
        EXPECT_EQ(state, 0);
    EXPECT_EQ(model.subfrequency2BButtonState(), 1);
    const bool enabled[] = { model.isSubfrequency1AButtonEnabled(), model.isSubfrequency1BButtonEnabled(),
        model.isSubfrequency1CButtonEnabled(), model.isSubfrequency1DButtonEnabled(),
        model.isSubfrequency2AButtonEnabled(), model.isSubfrequency2BButtonEnabled(),
        model.isSubfrequency2CButtonEnabled(), model.isSubfrequency2DButtonEnabled() };
    for (bool flag : enabled)
        EXPECT_FALSE(flag);
    EXPECT_TRUE(model.isGatewayFirmwareContainerViewIsHidden());
    ASSERT_EQ(posts.seen.size(), 1);
    EXPECT_EQ(posts.seen.first().object, view);
    EXPECT_EQ(posts.seen.first().userInfo.value(text(kPollingSettingsEnabledKey)), QVariant(false));
}

} // namespace

// The field takes back the time it shows, in the form and digits of any language ("9.00", "오후 2:30",
// Arabic digits), typed over whole as well as left as it stands: a checked day is never refused for it.
TEST(MeetingTimeEdit, TakesBackTheTimeItShowsInEveryLanguage)
{
    for (const char *name : { "fi_FI", "ko_KR", "ar_EG", "da_DK", "de_DE", "en_US" }) {
        SCOPED_TRACE(name);
        TWMeetingTimeEdit field;
        field.setLocale(QLocale(QString::fromLatin1(name)));
        QString format = field.locale().timeFormat(QLocale::ShortFormat);
        format.remove(QStringLiteral(":ss"));
        field.setDisplayFormat(format);
        field.setTime(QTime(14, 30));
        auto *text = field.findChild<QLineEdit *>();
        ASSERT_NE(text, nullptr);
        const QString shown = text->text();
        EXPECT_TRUE(field.hasAcceptableInput()) << shown.toStdString();
        field.show();
        field.setFocus();
        text->selectAll();
        field.setTime(QTime(9, 0));
        text->selectAll();
        // Key by key with their text: the test library's own key clicks know only Latin letters.
        for (const QChar ch : shown) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&field, &press);
        }
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(field.time(), QTime(14, 30)) << shown.toStdString() << " -> " << text->text().toStdString();
        EXPECT_TRUE(field.hasAcceptableInput());
    }
}
