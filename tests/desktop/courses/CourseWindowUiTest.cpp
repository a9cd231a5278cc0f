// The course window, offscreen, against the fake service on loopback, with today fixed and the zone and
// language pinned: the order of its checks and their marks, its panes, freezing while a save runs, the course
// map the service receives for a new and an edited course, and what each reply leads to.
#include "LogCapture.h"
#include "SignedInResolver.h"

#include "courses/form/TWCreateCourseView.h"
#include "courses/form/TWCreateCourseViewModel.h"
#include "courses/form/TWScrollListView.h"
#include "courses/window/TWCourseSaveModel.h"
#include "courses/window/TWCreateCourseWindowController.h"
#include "frame/ServerEnvironments.h"
#include "widgets/TWDateFormatter.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWPollingTimerFormatter.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"

#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"

#include "ScopedClock.h"
#include "alerts/CurrentInstance.h"
#include "core/VantryJSON.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "doubles/SimulatedTimers.h"
#include "notifications/NotificationCenter.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrlQuery>
#include <QWindow>

#include <gtest/gtest.h>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kKey = u"5D2E8B71-0C4A-4F96-B3E8-7A1C9D2F6E04"_s;
const QString kCourseId = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;
const QString kSavePath = u"/vantry/v6/account/course/create"_s;
const QString kLmsLinkPath = u"/vantry/v1/qdrgatewaytoolurl/polling"_s;

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Records the notifications of one name.
struct Posts : QObject {
    QList<Notification> seen;
    explicit Posts(const char *name)
    {
        NotificationCenter::defaultCenter().addObserver(
            this, text(name), nullptr, [this](const Notification &n) { seen << n; });
    }
    ~Posts() override { NotificationCenter::defaultCenter().removeObserver(this); }
};

// Today is Tuesday 10 March 2026 in Chicago; the language is American English.
class CourseWindow : public ::testing::Test {
public:
    void SetUp() override
    {
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "America/Chicago");
        tzset();
        m_oldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_clock = std::make_unique<ScopedClock>(
            VantryDate::fromQDateTime(QDateTime(QDate(2026, 3, 10), QTime(10, 0))));
        gateway.setGatewayConnected(true);
        gateway.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&gateway);
        ASSERT_TRUE(service.start());
        ASSERT_TRUE(signedIn.signIn(service, kUser, kKey));
    }

    void TearDown() override
    {
        window.reset();
        service.stop();
        GatewayPort::setCurrent(nullptr);
        m_clock.reset();
        QLocale::setDefault(m_oldLocale);
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

    // An existing course, its dates in seconds as the dashboard hands them over.
    static JsonDictPtr course()
    {
        return JsonDict::create({ { text(COURSE_ID_KEY), kCourseId },
            { text(COURSE_NAME_KEY), u"Astronomy"_s },
            { text(COURSE_INSTITUTION_NAME_KEY), u"Northfield State"_s },
            { text(COURSE_INSTITUTION_ID_KEY), u"inst-1"_s },
            { text(COURSE_START_DATE_KEY), QDateTime(QDate(2026, 1, 12), QTime(0, 0)).toSecsSinceEpoch() },
            { text(COURSE_END_DATE_KEY), QDateTime(QDate(2026, 5, 8), QTime(0, 0)).toSecsSinceEpoch() },
            { text(COURSE_SETTINGS_KEY),
                JsonDict::create({ { text(COURSE_SETTINGS_BASE_DISPLAY_MODE_KEY), u"FULL"_s },
                    { text(kCourseSettingsPollingTimerTypeKey), u"UP"_s } }) },
            { u"qdrGatewayData"_s,
                JsonDict::create(
                    { { u"notifyStudentsWithInvalidGRT"_s, true }, { u"lmsName"_s, u"Moodle"_s } }) },
            { u"quizSettings"_s, JsonDict::create({ { u"defaultPointsPerQuestion"_s, 2.0f } }) } });
    }

    void open(const JsonDictPtr &edited, bool sessionActive = false)
    {
        CourseWindowArguments arguments;
        arguments.course = edited;
        arguments.isSessionActive = sessionActive;
        arguments.institutionId = u"inst-1"_s;
        arguments.institutionName = u"Northfield State"_s;
        arguments.scoreSettings = KeloScoreSettings::scoreSettings();
        window = TWCreateCourseWindowController::open(signedIn.resolver(), arguments);
        form = window->createCourseView();
    }

    static void type(QLineEdit *field, const QString &value)
    {
        field->setText(value);
        emit field->textEdited(value);
        emit field->editingFinished();
    }

    // The alerts shown since the first ones already counted.
    QStringList alertTexts(qsizetype from = 0) const
    {
        QStringList texts;
        for (const Alert &alert : alerts.alerts().mid(from))
            texts << alert.messageText
                    + (alert.informativeText.isEmpty() ? QString() : u" | "_s + alert.informativeText);
        return texts;
    }

    // The texts of the inline failure messages on screen.
    QStringList shownMessages() const
    {
        QStringList shown;
        for (QLabel *label : window->courseWindow()->findChildren<QLabel *>(u"currentErrorMessageLabel"_s))
            if (label->isVisible())
                shown << label->text();
        return shown;
    }

    // The last course map the service received.
    QJsonObject sentMap()
    {
        const QList<RecordedRequest> sent = service.requests(u"PUT"_s, kSavePath);
        return sent.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(sent.last().body).object();
    }

    void reply(int status, const QByteArray &body)
    {
        service.script(u"PUT"_s, kSavePath, FakeReply::json(status, body));
    }

    bool saveEnded()
    {
        return waitUntil([this] { return !window->isFrozen(); });
    }

    // What a Save of a date field holding typed did, the alerts counted from shown: without a reason, the
    // service got the course with the day sent (milliseconds) under its key; with one, the Save said that
    // alone and sent nothing, and the field keeps the text with the keys back in it.
    void expectSentOrRefused(
        QLineEdit *field, const QString &typed, qint64 sent, const char *reason, qsizetype shown)
    {
        const QString key = field == form->endDateField() ? u"endDate"_s : u"startDate"_s;
        if (reason == nullptr) {
            ASSERT_TRUE(waitUntil([&] { return service.requests(u"PUT"_s, kSavePath).size() == 1; }));
            EXPECT_EQ(alertTexts(shown), QStringList());
            EXPECT_EQ(sentMap().value(key).toInteger(), sent);
            ASSERT_TRUE(saveEnded());
        } else {
            EXPECT_EQ(alertTexts(shown), QStringList { QString::fromUtf8(reason) });
            EXPECT_FALSE(window->isFrozen());
            EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());
            EXPECT_EQ(field->text(), typed);
            EXPECT_EQ(QApplication::focusWidget(), field) << "the keys are back in the refused date";
        }
    }

    FakeService service;
    SignedInResolver signedIn;
    FakeGatewayPort gateway;
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> scopedAlerts { &alerts };
    std::unique_ptr<TWCreateCourseWindowController> window;
    TWCreateCourseView *form = nullptr;

private:
    bool m_hadTz = false;
    QByteArray m_oldTz;
    QLocale m_oldLocale;
    std::unique_ptr<ScopedClock> m_clock;
};

TEST_F(CourseWindow, ChecksRunInTheirOrderAndOnlyTheFirstFailureIsShown)
{
    struct Case {
        const char *name;
        std::function<void(CourseWindow &)> arrange;
        bool valid;
        // The inline mark (a field's key path) or the alert, whichever the failure shows.
        const char *markedKeyPath;
        const char *alert;
    };
    const auto points = [](const char *correct, const char *responding) {
        return [correct, responding](CourseWindow &t) {
            type(t.window->pointsForCorrectResponseTextField(), text(correct));
            type(t.window->pointsForRespondingTextField(), text(responding));
        };
    };
    const Case cases[] = {
        { "totals 999.99", points("500", "499.99"), true, nullptr, nullptr },
        { "equal points over 999.99 mark the correct field", points("500", "500"), false,
            kCoursePointsCorrectResponseKeyPath, nullptr },
        { "the larger responding points are marked", points("1", "999"), false,
            kCoursePointsRespondingKeyPath, nullptr },
        { "quizzing points below 1",
            [](CourseWindow &t) { type(t.window->quizzingPointsForCorrectResponseField(), u"0.5"_s); }, false,
            kCourseDefaultPointsPerQuestionKeyPath, nullptr },
        { "quizzing points of 1",
            [](CourseWindow &t) { type(t.window->quizzingPointsForCorrectResponseField(), u"1"_s); }, true,
            nullptr, nullptr },
        { "an institution typed but not picked",
            [](CourseWindow &t) { type(t.form->institutionNameField(), u"Northfield Stat"_s); }, false,
            nullptr, INSTITUTION_LIST_ERROR },
        { "no institution", [](CourseWindow &t) { type(t.form->institutionNameField(), QString()); }, false,
            nullptr, kCourseInstitutionRequiredMessage },
        { "no course name", [](CourseWindow &t) { type(t.form->courseNameField(), QString()); }, false,
            nullptr, kCourseNameRequiredMessage },
        { "no dates",
            [](CourseWindow &t) {
                t.window->model()->setStartDate(QDate());
                t.window->model()->setEndDate(QDate());
            },
            false, nullptr, kStartDateRequiredMessage },
        { "no end date", [](CourseWindow &t) { t.window->model()->setEndDate(QDate()); }, false, nullptr,
            kEndDateRequiredMessage },
        { "too many points and no course name",
            [&points](CourseWindow &t) {
                points("600", "500")(t);
                type(t.form->courseNameField(), QString());
            },
            false, kCoursePointsCorrectResponseKeyPath, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(course());
        const qsizetype shown = alerts.alerts().size();
        c.arrange(*this);
        // Saved from the course details pane, whichever pane holds the field at fault.
        window->toggleCourseDetails();
        Posts marks(kSetErrorForTextFieldNotification);
        EXPECT_EQ(window->validateCourseCreate(), c.valid);
        EXPECT_EQ(alertTexts(shown), c.alert ? QStringList { text(c.alert) } : QStringList());
        QStringList marked;
        for (const Notification &n : marks.seen)
            if (n.userInfo.value(text(kSetErrorHasErrorKey)).toBool())
                marked << n.userInfo.value(text(kSetErrorPropertyNameKey)).toString();
        EXPECT_EQ(marked, c.markedKeyPath ? QStringList { text(c.markedKeyPath) } : QStringList());
        for (TWTextFieldWithError *field : { window->pointsForCorrectResponseTextField(),
                 window->pointsForRespondingTextField(), window->quizzingPointsForCorrectResponseField() })
            EXPECT_EQ(field->hasError(), c.markedKeyPath && field->propertyName() == text(c.markedKeyPath));
        // An inline failure says why, in the pane of the marked field, which comes forward.
        const bool quizzing
            = c.markedKeyPath && text(c.markedKeyPath) == text(kCourseDefaultPointsPerQuestionKeyPath);
        if (c.markedKeyPath == nullptr) {
            EXPECT_EQ(shownMessages(), QStringList());
        } else {
            EXPECT_EQ(shownMessages(),
                QStringList { text(quizzing ? kQuizPointsPerQuestionMessage
                                            : ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS) });
            EXPECT_EQ(window->currentPane(),
                quizzing ? window->quizzingView() : form->containerViewForPollingOptions());
            EXPECT_EQ(window->scoringView()->isVisible(), !quizzing);
        }
        window.reset();
    }
}

TEST_F(CourseWindow, PointsAFieldDoesNotTakeRefuseTheSaveWithTheReasonNextToTheField)
{
    // Points stay as typed: a text the field does not take is never read as another number (-3 as 3, 1e309 as
    // 130, 23 digits as 999); the save is refused with the reason under that field.
    const QString points = u"Enter a number from 0 to 999.99, with at most 2 decimals."_s;
    const QString perQuestion = u"Enter a number from 1 to 999, with at most 2 decimals."_s;
    for (const QString &typed : { u"-3"_s, u"1e309"_s, u"99999999999999999999999"_s }) {
        open(course());
        const QList<std::pair<QLineEdit *, QString>> fields { { window->participationPointsTextField(),
                                                                  points },
            { window->pointsForCorrectResponseTextField(), points },
            { window->pointsForRespondingTextField(), points },
            { window->quizzingPointsForCorrectResponseField(), perQuestion } };
        for (const auto &[field, reason] : fields) {
            SCOPED_TRACE(QStringLiteral("%1 in %2").arg(typed, field->objectName()).toStdString());
            const QString before = field->text();
            field->clear();
            QTest::keyClicks(field, typed);
            EXPECT_EQ(field->text(), typed);
            window->toggleCourseDetails();
            EXPECT_FALSE(window->validateCourseCreate());
            const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
            ASSERT_TRUE(check);
            // Refused with a reason: the field's own, or the pane's check where it reads the text first (a
            // total over 999.99, points per question under 1).
            if (check->messageLabel() && !check->messageLabel()->isHidden())
                EXPECT_EQ(check->messageLabel()->text(), reason);
            else
                EXPECT_EQ(shownMessages().size(), 1);
            EXPECT_TRUE(alerts.alerts().isEmpty());
            field->clear();
            QTest::keyClicks(field, before);
            EXPECT_TRUE(!check->messageLabel() || check->messageLabel()->isHidden())
                << "gone once the field takes its text";
        }
        window.reset();
    }
    EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());
}

TEST_F(CourseWindow, PointsWithADecimalCommaAreReadAsTheFieldsShowThem)
{
    // In German "999,5" is 999.5: with 1 for a correct response the total is over 999.99, and the responding
    // field, the larger, is the one marked.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open(course());
    QLineEdit *correct = window->pointsForCorrectResponseTextField();
    QLineEdit *responding = window->pointsForRespondingTextField();
    correct->clear();
    QTest::keyClicks(correct, u"1"_s);
    responding->clear();
    QTest::keyClicks(responding, u"999,5"_s);
    window->toggleCourseDetails();
    EXPECT_FALSE(window->validateCourseCreate());
    EXPECT_TRUE(window->pointsForRespondingTextField()->hasError());
    EXPECT_FALSE(window->pointsForCorrectResponseTextField()->hasError());
    EXPECT_EQ(
        shownMessages(), QStringList { text(ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS) });
}

TEST_F(CourseWindow, AKeystrokeInAWatchedFieldClearsEveryMark)
{
    open(course());
    type(window->pointsForCorrectResponseTextField(), u"900"_s);
    type(window->pointsForRespondingTextField(), u"200"_s);
    ASSERT_FALSE(window->validateCourseCreate());
    ASSERT_TRUE(window->pointsForCorrectResponseTextField()->hasError());
    EXPECT_EQ(window->model()->currentErrorMessage(),
        text(ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS));
    EXPECT_EQ(
        shownMessages(), QStringList { text(ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS) });
    form->institutionNameField()->setText(u"Northfield State!"_s);
    emit form->institutionNameField()->textEdited(form->institutionNameField()->text());
    EXPECT_EQ(shownMessages(), QStringList());
    for (TWTextFieldWithError *field : { window->pointsForCorrectResponseTextField(),
             window->pointsForRespondingTextField(), window->quizzingPointsForCorrectResponseField() })
        EXPECT_FALSE(field->hasError());
    // The message stays for the next failure.
    EXPECT_EQ(window->model()->currentErrorMessage(),
        text(ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS));
}

TEST_F(CourseWindow, EachPaneTakesReturnForItsOwnSaveButton)
{
    open(course());
    const auto defaults = [this] {
        return QList<bool> { form->createButton()->isDefault(), window->lmsSaveButton()->isDefault(),
            window->quizzingSaveButton()->isDefault(), window->clickersSaveButton()->isDefault() };
    };
    EXPECT_EQ(window->currentPane(), form);
    EXPECT_EQ(defaults(), (QList<bool> { true, false, false, false }));
    window->toggleQuizzing();
    EXPECT_EQ(window->currentPane(), window->quizzingView());
    EXPECT_EQ(defaults(), (QList<bool> { false, false, true, false }));
    window->toggleLmsSync();
    EXPECT_EQ(defaults(), (QList<bool> { false, true, false, false }));
    window->toggleClickersOptions();
    EXPECT_EQ(defaults(), (QList<bool> { false, false, false, true }));
    window->togglePollingOptions();
    EXPECT_EQ(window->currentPane(), form->containerViewForPollingOptions());
    EXPECT_EQ(defaults(), (QList<bool> { true, false, false, false }));

    // The toolbar's selection moves only for the three tabs an opener may ask for.
    const auto checked = [this] {
        for (QAction *item : form->toolbar()->actions())
            if (item->isChecked())
                return item->data().toString();
        return QString();
    };
    window->setSelectedTabWithIndex(2);
    EXPECT_EQ(checked(), text(KELO_POLLING_TOOLBAR_ITEM_ID));
    window->setSelectedTabWithIndex(3);
    window->setSelectedTabWithIndex(-1);
    EXPECT_EQ(checked(), text(KELO_POLLING_TOOLBAR_ITEM_ID));
}

TEST_F(CourseWindow, ANewCourseSendsTheMapOfItsFormAndReachesItsObserversInMilliseconds)
{
    open(nullptr);
    EXPECT_EQ(window->content()->count(), 1);
    EXPECT_EQ(form->institutionNameField()->text(), u"Northfield State"_s);
    type(form->courseNameField(), u"Astronomy"_s);
    type(form->startDateField(), u"Sep 1, 2026"_s);
    type(form->endDateField(), u"Dec 18, 2026"_s);
    // Monday picked late in a September, Wednesday early: each gives the first such weekday of that month.
    form->meetingTimeButton(0)->setChecked(true);
    form->meetingTimeSelectionDatePicker(0)->setDateTime(QDateTime(QDate(2016, 9, 28), QTime(10, 30)));
    form->meetingTimeButton(2)->setChecked(true);
    form->meetingTimeSelectionDatePicker(2)->setDateTime(QDateTime(QDate(2016, 9, 2), QTime(10, 30)));
    const QByteArray saved
        = R"({"id":"NEW-1","name":"Astronomy","startDate":1788238800000,"endDate":1797573600000,
        "meetingTimes":[1473089400000,1473262200000]})";
    reply(200, saved);
    Posts edited(kCourseWasEditedNotification);

    form->createButton()->click();
    ASSERT_TRUE(saveEnded());

    const QJsonObject map = sentMap();
    EXPECT_EQ(map.keys(),
        (QStringList { u"endDate"_s, u"id"_s, u"institutionId"_s, u"institutionName"_s, u"meetingTimes"_s,
            u"name"_s, u"scoreSettings"_s, u"settings"_s, u"startDate"_s }));
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s)
                    .match(map.value(u"id"_s).toString())
                    .hasMatch());
    EXPECT_EQ(map.value(u"startDate"_s).toDouble(),
        double(QDateTime(QDate(2026, 9, 1), QTime(0, 0)).toSecsSinceEpoch()) * 1000.0);
    EXPECT_EQ(map.value(u"endDate"_s).toDouble(),
        double(QDateTime(QDate(2026, 12, 18), QTime(0, 0)).toSecsSinceEpoch()) * 1000.0);
    EXPECT_EQ(map.value(u"meetingTimes"_s).toVariant(),
        QVariant(QVariantList { 1473089400000.0, 1473262200000.0 }));
    EXPECT_EQ(map.value(u"settings"_s).toObject().keys(),
        (QStringList { u"baseFrequencyCode1"_s, u"baseFrequencyCode2"_s, u"pollingTimerSecs"_s,
            u"pollingTimerType"_s, u"resultsViewable"_s, u"screenshotVisibility"_s }));
    EXPECT_EQ(map.value(u"scoreSettings"_s).toObject().keys(),
        (QStringList { u"participantDropSelection"_s, u"participantEarnPoints"_s, u"pointsCorrectResponse"_s,
            u"pointsResponding"_s }));
    EXPECT_EQ(map.value(u"institutionId"_s).toString(), u"inst-1"_s);

    ASSERT_EQ(edited.seen.size(), 1);
    EXPECT_EQ(edited.seen[0].object, window.get());
    EXPECT_EQ(edited.seen[0].userInfo.value(text(kCourseWasEditedActionKey)).toString(), u"created"_s);
    const auto record
        = qvariant_cast<JsonDictPtr>(edited.seen[0].userInfo.value(text(kCourseWasEditedDictionaryKey)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->value(u"startDate"_s).toInt64(), 1788238800000);
    EXPECT_FALSE(window->courseWindow()->isVisible());
}

// A name pasted past the limit reaches the service whole characters only: 49 letters and an emoji give the
// 49 letters, never a lone half of the emoji's pair ("?" in UTF-8, a lone "\ud83d" in JSON).
TEST_F(CourseWindow, APastedNameCutToTheLimitKeepsNoHalfCharacter)
{
    open(nullptr);
    const QString letters(49, QLatin1Char('k'));
    QGuiApplication::clipboard()->setText(letters + QString::fromUtf8("\xF0\x9F\x98\x80"));
    form->courseNameField()->setFocus();
    QTest::keyClick(form->courseNameField(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->courseNameField()->text(), letters);
    type(form->startDateField(), u"Sep 1, 2026"_s);
    type(form->endDateField(), u"Dec 18, 2026"_s);
    reply(200, R"({"id":"NEW-1","name":"x"})");
    form->createButton()->click();
    ASSERT_TRUE(saveEnded());
    const QList<RecordedRequest> sent = service.requests(u"PUT"_s, kSavePath);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_FALSE(sent.last().body.contains("\\ud83d")) << sent.last().body.toStdString();
    EXPECT_EQ(sentMap().value(u"name"_s).toString(), letters);
}

TEST_F(CourseWindow, AnEditedCourseKeepsItsIdItsOtherSettingsAndReachesItsObserversInSeconds)
{
    open(course());
    window->model()->setPollingTimerType(u"DOWN"_s);
    reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D","startDate":1768197600999})");
    Posts edited(kCourseWasEditedNotification);

    form->createButton()->click();
    ASSERT_TRUE(saveEnded());

    const QJsonObject map = sentMap();
    EXPECT_EQ(map.value(u"id"_s).toString(), kCourseId);
    EXPECT_EQ(map.value(u"qdrGatewayData"_s).toObject(),
        (QJsonObject { { u"notifyStudentsWithInvalidGRT"_s, true } }));
    EXPECT_EQ(
        map.value(u"quizSettings"_s).toObject(), (QJsonObject { { u"defaultPointsPerQuestion"_s, 2 } }));
    const QJsonObject settings = map.value(u"settings"_s).toObject();
    EXPECT_EQ(settings.value(u"baseDisplayMode"_s).toString(), u"FULL"_s);
    EXPECT_EQ(settings.value(u"pollingTimerType"_s).toString(), u"DOWN"_s);
    EXPECT_EQ(settings.size(), 7);

    ASSERT_EQ(edited.seen.size(), 1);
    EXPECT_EQ(edited.seen[0].userInfo.value(text(kCourseWasEditedActionKey)).toString(), u"edited"_s);
    const auto record
        = qvariant_cast<JsonDictPtr>(edited.seen[0].userInfo.value(text(kCourseWasEditedDictionaryKey)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->value(u"startDate"_s).toInt64(), 1768197600);
    EXPECT_EQ(record->value(u"endDate"_s).toInt64(), 0);
    ASSERT_NE(record->value(u"meetingTimes"_s).toList(), nullptr);
    EXPECT_TRUE(record->value(u"meetingTimes"_s).toList()->isEmpty());
}

// Saves that skip the form's own date step still send the course's dates, not a new form's defaults.
TEST_F(CourseWindow, SavingFromTheLmsOrQuizzingPaneKeepsTheCoursesDates)
{
    for (const bool fromLms : { true, false }) {
        SCOPED_TRACE(fromLms ? "LMS Sync" : "quizzing");
        open(course());
        reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
        if (fromLms) {
            // The pane fetches its link first, with the window frozen.
            service.script(
                u"GET"_s, kLmsLinkPath, FakeReply::json(200, R"({"url":"https://lms.example/1"})"));
            window->toggleLmsSync();
            ASSERT_TRUE(saveEnded());
            window->lmsSaveButton()->click();
        } else {
            window->toggleQuizzing();
            window->quizzingSaveButton()->click();
        }
        ASSERT_TRUE(saveEnded());
        const QJsonObject map = sentMap();
        EXPECT_EQ(map.value(u"startDate"_s).toDouble(),
            double(QDateTime(QDate(2026, 1, 12), QTime(0, 0)).toSecsSinceEpoch()) * 1000.0);
        EXPECT_EQ(map.value(u"endDate"_s).toDouble(),
            double(QDateTime(QDate(2026, 5, 8), QTime(0, 0)).toSecsSinceEpoch()) * 1000.0);
        window.reset();
    }
}

TEST_F(CourseWindow, AFailedSaveKeepsTheWindowItsValuesAndTheOpenersCourse)
{
    struct Case {
        int status;
        QString title;
        QString message;
        int telemetry;
    };
    const Case cases[] = {
        { 422, text(kCourseInstitutionCannotBeSelectedTitle),
            text(kInstitutionRegionMessageFormat).arg(ServerEnvironments::supportEmailAddress()), 0 },
        { 500, text(kFailedToEditCourseMessage), QString(), 1 },
        // A gateway's 504 to every try: let go by the request layer, told as not confirmed, not sent again.
        { 504, text(kCourseEditNotConfirmedMessage), QString(), 1 },
    };
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    const auto restorePause = qScopeGuard([] { OutcomeRules::setPause({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const JsonDictPtr opened = course();
        const JsonDictPtr settings = opened->value(text(COURSE_SETTINGS_KEY)).toDictionary();
        open(opened);
        const qsizetype shown = alerts.alerts().size();
        window->model()->setPollingTimerType(u"DOWN"_s);
        type(form->termField(), u"Fall"_s);
        reply(c.status, R"({"error":{"desc":"no"}})");
        Posts edited(kCourseWasEditedNotification);
        LogCapture telemetry;

        window->quizzingSaveButton()->click();
        ASSERT_TRUE(saveEnded());

        ASSERT_EQ(alerts.alerts().size(), shown + 1);
        EXPECT_EQ(alerts.alerts().last().messageText, c.title);
        EXPECT_EQ(alerts.alerts().last().informativeText, c.message);
        EXPECT_EQ(telemetry.telemetryEvents(), c.telemetry);
        EXPECT_TRUE(edited.seen.isEmpty());
        EXPECT_TRUE(window->courseWindow()->isVisible());
        EXPECT_EQ(form->termField()->text(), u"Fall"_s);
        EXPECT_EQ(window->model()->pollingTimerType(), u"DOWN"_s);
        // What the service did not take is not in the course the dashboard or the session holds.
        EXPECT_EQ(opened->value(text(COURSE_SETTINGS_KEY)).toDictionary(), settings);
        EXPECT_EQ(settings->value(text(kCourseSettingsPollingTimerTypeKey)).toString(), u"UP"_s);
        EXPECT_EQ(settings->size(), 2);
        EXPECT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; })) << "still sending";
        EXPECT_EQ(
            service.requests(u"PUT"_s, kSavePath).size(), c.status == 504 ? OutcomeRules::kChangeTries : 1);
        service.clearRequests();
        window.reset();
    }
}

TEST_F(CourseWindow, ANewCourseFailureSaysItCouldNotCreate)
{
    open(nullptr);
    type(form->courseNameField(), u"Astronomy"_s);
    reply(500, "{}");
    form->createButton()->click();
    ASSERT_TRUE(saveEnded());
    EXPECT_EQ(alertTexts(), QStringList { text(kFailedToCreateCourseMessage) });
}

TEST_F(CourseWindow, WhileTheSaveRunsTheWindowIsFrozenAndCannotBeClosed)
{
    open(course());
    service.script(
        u"PUT"_s, kSavePath, FakeReply::json(200, R"({"id":"x"})").after(std::chrono::milliseconds(400)));
    QWidget *frame = window->courseWindow();
    const QSize size = frame->size();
    window->lmsSaveButton()->click();
    ASSERT_TRUE(window->isFrozen());
    EXPECT_EQ(frame->minimumSize(), size);
    EXPECT_EQ(frame->maximumSize(), size);
    EXPECT_FALSE(form->createButton()->isEnabled());
    EXPECT_FALSE(window->quizzingSaveButton()->isEnabled());
    EXPECT_TRUE(window->overlayViewForCourseDetails()->isVisible());
    frame->close();
    EXPECT_TRUE(frame->isVisible());
    // A second press starts no second request.
    window->create();
    ASSERT_TRUE(saveEnded());
    EXPECT_EQ(service.requests(u"PUT"_s, kSavePath).size(), 1);
}

TEST_F(CourseWindow, UnfrozenAgainTheWindowTakesItsMinimumSizeBack)
{
    open(course());
    window->startSpinnerAnimation();
    window->endSpinnerAnimation();
    EXPECT_EQ(window->content()->minimumSize(), TWCreateCourseWindowController::kMinimumContentSize);
    EXPECT_EQ(window->courseWindow()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(window->quizzingSaveButton()->isEnabled());
    EXPECT_TRUE(window->model()->animationComplete());
}

TEST_F(CourseWindow, OpenedFromASessionTheFrequencyStaysLockedAfterEveryBusyPeriod)
{
    open(course(), true);
    EXPECT_FALSE(window->baseFrequencyButton(0, 0)->isEnabled());
    EXPECT_FALSE(window->screenShareSettingsButton(0)->isEnabled());
    window->startSpinnerAnimation();
    window->endSpinnerAnimation();
    EXPECT_FALSE(window->baseFrequencyButton(1, 3)->isEnabled());
    EXPECT_FALSE(window->model()->isNotCurrentSession());
}

TEST_F(CourseWindow, ClosingTellsTheOpenerOnce)
{
    open(course());
    Posts closing(kClearCreateCourseControllerReferenceNotification);
    window->cancel();
    EXPECT_FALSE(window->courseWindow()->isVisible());
    ASSERT_EQ(closing.seen.size(), 1);
    EXPECT_EQ(closing.seen[0].object, window.get());
}

// Return in a date field ends its editing; a date the check refuses stays as typed and is not saved, by that
// Return or the next, and no other date is saved in its place. Mended, the date typed is saved.
TEST_F(CourseWindow, ReturnOnARefusedDateSavesNothingAndKeepsItUntilItIsMended)
{
    struct Case {
        const char *name;
        bool endField;
        const char *typed;
        const char *alert;
        const char *mended;
        QDate saved;
    };
    const Case cases[] = {
        { "an unreadable start date", false, "foo", "Start date must be a valid date.", "Mar 12, 2026",
            QDate(2026, 3, 12) },
        { "an end date before the start", true, "Mar 1, 2026", "End date must be after start date.",
            "Mar 20, 2026", QDate(2026, 3, 20) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        open(nullptr);
        reply(200, R"({"id":"NEW-1","name":"Astronomy"})");
        const qsizetype shown = alerts.alerts().size();
        QTest::keyClicks(form->courseNameField(), u"Astronomy"_s);
        QLineEdit *field = c.endField ? form->endDateField() : form->startDateField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QTest::qWait(100);
        EXPECT_EQ(alertTexts(shown), (QStringList { text(c.alert), text(c.alert) }));
        EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());
        EXPECT_TRUE(window->courseWindow()->isVisible());
        EXPECT_EQ(field->text(), text(c.typed));

        field->selectAll();
        QTest::keyClicks(field, text(c.mended));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return service.requests(u"PUT"_s, kSavePath).size() == 1; }));
        const QString key = c.endField ? u"endDate"_s : u"startDate"_s;
        EXPECT_EQ(sentMap().value(key).toInteger(), QDateTime(c.saved, QTime(0, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(waitUntil([&] { return !window->courseWindow()->isVisible(); }));
        window.reset();
    }
}

// Escape meant for an open calendar closes the calendar alone: the form stays with what was typed in it.
TEST_F(CourseWindow, EscapeOnAnOpenCalendarClosesOnlyTheCalendar)
{
    open(nullptr);
    QTest::keyClicks(form->courseNameField(), u"Astronomy"_s);
    for (QLineEdit *field : { static_cast<QLineEdit *>(form->startDateField()),
             static_cast<QLineEdit *>(form->endDateField()) }) {
        QCalendarWidget *calendar
            = field == form->startDateField() ? form->startDatePicker() : form->endDatePicker();
        // With the keys in the date field, and in the calendar itself.
        for (const bool inCalendar : { false, true }) {
            SCOPED_TRACE(field->objectName().toStdString() + (inCalendar ? " calendar" : " field"));
            QTest::mouseClick(field, Qt::LeftButton);
            ASSERT_TRUE(calendar->isVisible());
            QWidget *keys = field;
            if (inCalendar) {
                keys = calendar->findChild<QAbstractItemView *>();
                ASSERT_NE(keys, nullptr);
                keys->setFocus();
            }
            QTest::keyClick(keys, Qt::Key_Escape);
            EXPECT_FALSE(calendar->isVisible());
            EXPECT_TRUE(window->courseWindow()->isVisible());
            EXPECT_EQ(form->courseNameField()->text(), u"Astronomy"_s);
        }
    }
    EXPECT_TRUE(form->meetingTimeButton(0)->isVisible()) << "the Monday row shows again";
    EXPECT_EQ(alertTexts(), QStringList());
}

// Where summer time begins at midnight (Chile, on 6 September 2026) the day has no 00:00; it is still a day
// to start or end a course on, typed or loaded, and goes out as its first moment.
TEST_F(CourseWindow, ADayWithoutAMidnightIsTypedSavedAndKeptAsThatDay)
{
    qputenv("TZ", "America/Santiago");
    tzset();
    const QDate day(2026, 9, 6);
    const qint64 dayStart = day.startOfDay().toMSecsSinceEpoch();
    ASSERT_EQ(day.startOfDay().time(), QTime(1, 0)) << "the day starts at 01:00, after the gap";

    open(nullptr);
    reply(200, R"({"id":"NEW-1"})");
    QTest::keyClicks(form->courseNameField(), u"Geology"_s);
    // Half a year on from 10 March is that day: the new form's own end date.
    EXPECT_EQ(form->endDateField()->text(), u"Sep 6, 2026"_s);
    type(form->startDateField(), u"Sep 6, 2026"_s);
    EXPECT_EQ(form->startDateField()->text(), u"Sep 6, 2026"_s);
    form->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return service.requests(u"PUT"_s, kSavePath).size() == 1; }));
    EXPECT_EQ(alertTexts(), QStringList());
    EXPECT_EQ(sentMap().value(u"startDate"_s).toInteger(), dayStart);
    EXPECT_EQ(sentMap().value(u"endDate"_s).toInteger(), dayStart);
    ASSERT_TRUE(waitUntil([&] { return !window->courseWindow()->isVisible(); }));
    window.reset();

    // A course that starts that day keeps it through a Save that checks nothing else.
    service.clearRequests();
    const JsonDictPtr starting = course();
    starting->insert(text(COURSE_START_DATE_KEY), dayStart / 1000);
    starting->insert(text(COURSE_END_DATE_KEY), QDate(2026, 12, 18).startOfDay().toSecsSinceEpoch());
    open(starting);
    reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
    EXPECT_EQ(form->startDateField()->text(), u"Sep 6, 2026"_s);
    window->toggleClickersOptions();
    window->clickersSaveButton()->click();
    ASSERT_TRUE(saveEnded());
    EXPECT_EQ(sentMap().value(u"startDate"_s).toInteger(), dayStart);
    EXPECT_EQ(alertTexts(), QStringList());
}

// A date more than a year ahead is refused with its reason, a refused start moves no end date, and a Save
// from any pane checks the dates the window shows (over the course details) before anything is sent.
TEST_F(CourseWindow, ADateMoreThanAYearAheadIsRefusedWithItsReasonFromEveryPane)
{
    struct Case {
        const char *name;
        bool endField;
        const char *message;
        std::function<QPushButton *(CourseWindow &)> save;
    };
    const Case cases[] = {
        { "a start, saved from Clickers", false, "Start date cannot be more than one year from today.",
            [](CourseWindow &t) {
                t.window->toggleClickersOptions();
                return t.window->clickersSaveButton();
            } },
        { "an end, saved from KELO Quizzing", true, "End date cannot be more than one year from today.",
            [](CourseWindow &t) {
                t.window->toggleQuizzing();
                return t.window->quizzingSaveButton();
            } },
        { "a start, saved from the course details", false,
            "Start date cannot be more than one year from today.",
            [](CourseWindow &t) { return t.form->createButton(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        open(course());
        reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
        const qsizetype shown = alerts.alerts().size();
        // A year and a day after 10 March 2026.
        QLineEdit *field = c.endField ? form->endDateField() : form->startDateField();
        field->setText(u"Mar 11, 2027"_s);
        emit field->textEdited(field->text());

        c.save(*this)->click();
        EXPECT_EQ(alertTexts(shown), QStringList { text(c.message) });
        EXPECT_EQ(field->text(), u"Mar 11, 2027"_s);
        EXPECT_EQ(form->endDateField()->text(), c.endField ? u"Mar 11, 2027"_s : u"May 8, 2026"_s);
        EXPECT_EQ(window->model()->endDate(), QDate(2026, 5, 8)) << "a refused date moves nothing";
        EXPECT_EQ(window->currentPane(), form);
        EXPECT_FALSE(window->isFrozen());
        QTest::qWait(100);
        EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());
        window.reset();
    }
}

// Dates the instructor did not touch go back as the course had them, however far ahead: no Save and no
// check of the other date cuts them to a year from today.
TEST_F(CourseWindow, AnUntouchedLoadedDateFarAheadIsSentBackAsItWasLoaded)
{
    const qint64 end = QDateTime(QDate(2028, 6, 30), QTime(15, 30)).toSecsSinceEpoch();
    struct Case {
        const char *name;
        std::function<QPushButton *(CourseWindow &)> save;
    };
    const Case cases[] = {
        { "saved from the course details", [](CourseWindow &t) { return t.form->createButton(); } },
        { "after leaving the start date",
            [](CourseWindow &t) {
                type(t.form->startDateField(), u"Jan 13, 2026"_s);
                return t.form->createButton();
            } },
        { "saved from Clickers",
            [](CourseWindow &t) {
                t.window->toggleClickersOptions();
                return t.window->clickersSaveButton();
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        const JsonDictPtr farAhead = course();
        farAhead->insert(text(COURSE_END_DATE_KEY), end);
        open(farAhead);
        reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
        c.save(*this)->click();
        ASSERT_TRUE(waitUntil([&] { return service.requests(u"PUT"_s, kSavePath).size() == 1; }));
        EXPECT_EQ(alertTexts(), QStringList());
        EXPECT_EQ(form->endDateField()->text(), u"Jun 30, 2028"_s);
        EXPECT_EQ(sentMap().value(u"endDate"_s).toInteger(), end * 1000);
        ASSERT_TRUE(saveEnded());
        window.reset();
    }
}

// A new course's start as a desktop of each language types it, through the Save: the service holds the day
// meant, or nothing is sent and the text stays with its reason, the keys back in the field. Today is 10
// March 2026: a start is taken back to 10 March 2021. A four-digit year more than fifty years back is never
// stored a century on, and a year of another calendar is named. The date format is the desktop's own,
// which may be set apart from its language: each row names both.
TEST_F(CourseWindow, ATypedDateReachesTheServiceAsTheDayMeantOrIsRefusedWithItsReason)
{
    struct Row {
        const char *language;
        const char *dateFormat;
        const char *typed; // UTF-8
        QDate meant;
        // The reason the Save refuses the text for; none when the day meant is sent.
        const char *reason = nullptr;
        bool endField = false;
    };
    const char *const tooEarly = "Start date cannot be more than five years before today.";
    const Row rows[] = {
        { "en_US", "en_US", "Feb 3, 2027", QDate(2027, 2, 3) },
        { "en_US", "en_US", "2/3/27", QDate(2027, 2, 3) },
        { "en_US", "en_US", "Mar 10, 2021", QDate(2021, 3, 10) },
        { "en_US", "en_US", "Mar 9, 2021", QDate(2021, 3, 9), tooEarly },
        { "en_US", "en_US", "Jan 6, 2003", QDate(2003, 1, 6), tooEarly },
        { "de_DE", "de_DE", "3.2.2027", QDate(2027, 2, 3) },
        { "de_DE", "de_DE", "03.02.27", QDate(2027, 2, 3) },
        { "de_DE", "de_DE", "01.02.1975", QDate(1975, 2, 1), tooEarly },
        { "de_DE", "de_DE", "01.02.0999", QDate(999, 2, 1), "Start date must be a valid date." },
        { "ko_KR", "ko_KR", "2027. 2. 3.", QDate(2027, 2, 3) },
        { "ko_KR", "ko_KR", "1975. 2. 3.", QDate(1975, 2, 3), tooEarly },
        { "th_TH", "th_TH", "3/2/2027", QDate(2027, 2, 3) },
        { "th_TH", "th_TH", "3/2/2570", QDate(2027, 2, 3),
            "Start date 3/2/2570 looks like a year of the Buddhist calendar: type the date in the Gregorian "
            "calendar." },
        { "th_TH", "th_TH", "3/2/2570", QDate(2027, 2, 3),
            "End date 3/2/2570 looks like a year of the Buddhist calendar: type the date in the Gregorian "
            "calendar.",
            true },
        { "fa_IR", "fa_IR", "۲۰۲۷/۲/۳", QDate(2027, 2, 3) },
        { "fa_IR", "fa_IR", "۱۴۰۵/۱۱/۱۵", QDate(2027, 2, 4),
            "Start date ۱۴۰۵/۱۱/۱۵ looks like a year of the Persian calendar: type the date in the Gregorian "
            "calendar." },
        { "en_GB", "en_GB", "25/8/1448", QDate(2027, 2, 3),
            "Start date 25/8/1448 looks like a year of the Islamic calendar: type the date in the Gregorian "
            "calendar." },
        // A desktop whose date format is set apart from its language reads the numbers in the format's order.
        { "en_US", "en_GB", "03/02/2027", QDate(2027, 2, 3) },
        { "en_US", "en_GB", "12/02/2027", QDate(2027, 2, 12) },
        { "en_US", "en_GB", "13/02/2027", QDate(2027, 2, 13) },
        { "en_US", "en_GB", "03/02/0027", QDate(27, 2, 3), "Start date must be a valid date." },
        { "en_US", "en_GB", "03/02/-2027", QDate(2027, 2, 3), "Start date must be a valid date." },
        { "en_US", "de_DE", "3.2.2027", QDate(2027, 2, 3) },
        { "en_US", "sv_SE", "2027-02-03", QDate(2027, 2, 3) },
        { "en_US", "sv_SE", "27-02-03", QDate(2027, 2, 3), "Start date must be a valid date." },
        { "de_DE", "en_US", "2/3/27", QDate(2027, 2, 3) },
        { "de_DE", "en_GB", "01/02/1975", QDate(1975, 2, 1), tooEarly },
        // Typed with the signs of the language's own short date: its order; with neither's, two days refused.
        { "de_DE", "en_US", "3.2.2027", QDate(2027, 2, 3) },
        { "en_US", "de_DE", "2/3/2027", QDate(2027, 2, 3) },
        { "en_US", "en_GB", "03-02-2027", QDate(2027, 2, 3), "Start date must be a valid date." },
        { "en_US", "en_DK", "2027-02-03", QDate(2027, 2, 3) },
        { "sv_SE", "sv_SE", "3 feb 2027", QDate(2027, 2, 3) },
        { "en_GB", "en_GB", "Wednesday, 3 February 2027", QDate(2027, 2, 3) },
    };
    for (const Row &row : rows) {
        const QString typed = QString::fromUtf8(row.typed);
        SCOPED_TRACE(std::string(row.language) + " / " + row.dateFormat + ": " + row.typed);
        // The desktop's language, and the date format it set (apart from the language where the row says so).
        QLocale::setDefault(QLocale(text(row.language)));
        const TWDateConventions conventions
            = TWDateConventions::apart(QLocale(text(row.language)), QLocale(text(row.dateFormat)));
        const TWDateFormatter::ConventionsSource before
            = TWDateFormatter::setDesktopConventionsSource([conventions] { return conventions; });
        service.clearRequests();
        open(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->courseWindow()));
        reply(200, R"({"id":"NEW-1"})");
        type(form->courseNameField(), u"Astronomy"_s);
        QLineEdit *field = row.endField ? form->endDateField() : form->startDateField();
        // The other date is one the form wrote: today for a start, a year on (the last day taken) for an end.
        if (!row.endField)
            type(form->endDateField(),
                TWDateFormatter::courseDateFormatter()->stringFromDate(QDate(2027, 3, 10).startOfDay()));
        type(field, typed);

        // Left for another field, a refused date has said why already: the Save asks again.
        const qsizetype shown = alerts.alerts().size();
        form->createButton()->click();
        expectSentOrRefused(field, typed, row.meant.startOfDay().toMSecsSinceEpoch(), row.reason, shown);
        window.reset();
        TWDateFormatter::setDesktopConventionsSource(before);
    }
}

// An edited course keeps its own dates through a Save that changes nothing of them, however far back they
// lie and whether the language writes their year with two digits or four; a start typed over them is
// checked as any other.
TEST_F(CourseWindow, AnEditedCoursesOwnStartFarBackIsSavedAsItIsAndATypedOneIsChecked)
{
    struct Case {
        const char *language;
        QDate loaded;
        // Typed over the loaded start, or kept.
        const char *typed;
        const char *reason;
    };
    const Case cases[] = {
        { "de_DE", QDate(1975, 2, 1), nullptr, nullptr },
        { "ko_KR", QDate(1975, 2, 3), nullptr, nullptr },
        { "en_US", QDate(2003, 1, 6), nullptr, nullptr },
        { "en_US", QDate(2003, 1, 6), "Jan 7, 2003",
            "Start date cannot be more than five years before today." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.loaded.toString(Qt::ISODate).toStdString()
            + (c.typed ? std::string(" typed ") + c.typed : std::string()));
        QLocale::setDefault(QLocale(text(c.language)));
        service.clearRequests();
        const qint64 loaded = QDateTime(c.loaded, QTime(9, 30)).toSecsSinceEpoch();
        const JsonDictPtr old = course();
        old->insert(text(COURSE_START_DATE_KEY), loaded);
        open(old);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->courseWindow()));
        reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
        QLineEdit *start = form->startDateField();
        if (c.typed)
            type(start, text(c.typed));
        const QString typed = start->text();
        const qsizetype shown = alerts.alerts().size();
        // Saved from a pane whose Save checks the dates as the course details' does.
        window->toggleClickersOptions();
        window->clickersSaveButton()->click();
        expectSentOrRefused(start, typed, loaded * 1000, c.reason, shown);
        EXPECT_EQ(start->text(), typed);
        window.reset();
    }
}

// An edited course's dates are the days of the desktop's zone: one stored late in the evening here (already
// the next day in UTC) shows as its own day and goes back as it came through a Save that leaves it be,
// whether its field is left alone or that day is typed in it again.
TEST_F(CourseWindow, AnEditedCoursesDateLateInTheEveningIsItsLocalDay)
{
    const qint64 loaded = QDateTime(QDate(2026, 1, 12), QTime(23, 30)).toSecsSinceEpoch();
    ASSERT_EQ(QDateTime::fromSecsSinceEpoch(loaded).toUTC().date(), QDate(2026, 1, 13));
    for (const bool retyped : { false, true }) {
        SCOPED_TRACE(retyped ? "typed again" : "left alone");
        service.clearRequests();
        const JsonDictPtr late = course();
        late->insert(text(COURSE_START_DATE_KEY), loaded);
        open(late);
        reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
        EXPECT_EQ(form->startDateField()->text(), u"Jan 12, 2026"_s);
        if (retyped)
            type(form->startDateField(), u"Jan 12, 2026"_s);
        window->toggleClickersOptions();
        window->clickersSaveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return service.requests(u"PUT"_s, kSavePath).size() == 1; }));
        EXPECT_EQ(alertTexts(), QStringList());
        EXPECT_EQ(sentMap().value(u"startDate"_s).toInteger(), loaded * 1000);
        ASSERT_TRUE(saveEnded());
        window.reset();
    }
}

// As for the course name, Create and Save are off while the institution is empty, and no Save sends a course
// without one.
TEST_F(CourseWindow, AnEmptyInstitutionTurnsCreateOffAndIsNeverSaved)
{
    open(nullptr);
    QTest::keyClicks(form->courseNameField(), u"Astronomy"_s);
    ASSERT_TRUE(form->createButton()->isEnabled());
    type(form->institutionNameField(), QString());
    EXPECT_FALSE(form->createButton()->isEnabled());
    type(form->institutionNameField(), u"Northfield State"_s);
    EXPECT_TRUE(form->createButton()->isEnabled());
    window.reset();

    open(course());
    type(form->institutionNameField(), QString());
    EXPECT_FALSE(form->createButton()->isEnabled());
    window->toggleClickersOptions();
    window->clickersSaveButton()->click();
    EXPECT_EQ(alertTexts(), QStringList { text(kCourseInstitutionRequiredMessage) });
    EXPECT_EQ(window->currentPane(), form);
    QTest::qWait(100);
    EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());
}

// A wrong end date left by Tab: the keys the user typed on for the next field before the alert showed wait in
// the queue; they go neither into the alert nor into the field that has the focus once it is answered.
TEST_F(CourseWindow, KeysTypedOnPastARefusedEndDateGoNowhere)
{
    open(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->courseWindow()));
    QLineEdit *end = form->endDateField();
    QLineEdit *courseId = form->courseIdField();
    end->setFocus();
    end->setText(u"Mar 3, 2026"_s);
    emit end->textEdited(end->text());
    for (const QChar key : u"GEO 2027"_s) {
        const int code = key == u' ' ? int(Qt::Key_Space) : int(key.toUpper().unicode());
        QCoreApplication::postEvent(courseId, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, key));
        QCoreApplication::postEvent(courseId, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, key));
    }
    // Tab has moved the keys on.
    courseId->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(alertTexts(), QStringList { u"End date must be after start date."_s });
    QCoreApplication::processEvents();
    EXPECT_EQ(courseId->text(), QString());
    // The alert answered, the keys are back in the refused date, as typed.
    EXPECT_EQ(QApplication::focusWidget(), end);
    EXPECT_EQ(end->text(), u"Mar 3, 2026"_s);
}

// After a busy period the count-down's length takes typing only while the timer counts down.
TEST_F(CourseWindow, TheCountDownsLengthStaysOffWhileTheTimerCountsUpAfterABusyPeriod)
{
    open(course());
    ASSERT_EQ(window->model()->pollingTimerType(), u"UP"_s);
    QSpinBox *stepper = window->courseWindow()->findChild<QSpinBox *>(u"pollingTimeStepper"_s);
    ASSERT_NE(stepper, nullptr);
    for (const bool countsDown : { false, true }) {
        SCOPED_TRACE(countsDown ? "counting down" : "counting up");
        window->model()->setPollingTimerType(countsDown ? u"DOWN"_s : u"UP"_s);
        window->startSpinnerAnimation();
        EXPECT_FALSE(window->toolbarTimerTextField()->isEnabled());
        window->endSpinnerAnimation();
        EXPECT_EQ(window->toolbarTimerTextField()->isEnabled(), countsDown);
        EXPECT_EQ(stepper->isEnabled(), countsDown);
    }
}

// A save whose reply did not say what became of the course may have created it: the next try must name the
// same course, or the service holds two.
TEST_F(CourseWindow, ASaveRetriedAfterAnUnclearFailureNamesTheSameNewCourse)
{
    open(nullptr);
    type(form->courseNameField(), u"Astronomy"_s);
    service.script(u"PUT"_s, kSavePath,
        { FakeReply::dropped(), FakeReply::json(200, "[]"), FakeReply::json(200, R"({"id":"x"})") });
    for (int attempt = 0; attempt < 3; ++attempt) {
        form->createButton()->click();
        ASSERT_TRUE(saveEnded());
    }
    const QList<RecordedRequest> sent = service.requests(u"PUT"_s, kSavePath);
    ASSERT_EQ(sent.size(), 3);
    QStringList ids;
    for (const RecordedRequest &request : sent)
        ids << QJsonDocument::fromJson(request.body).object().value(u"id"_s).toString();
    EXPECT_FALSE(ids[0].isEmpty());
    EXPECT_EQ(ids, QStringList({ ids[0], ids[0], ids[0] }));
    EXPECT_FALSE(window->courseWindow()->isVisible());
}

// Dates and meeting times go out as whole milliseconds, as every record writes a date: also those whose
// shortest written form as a real number would be 1.77813e+12.
TEST_F(CourseWindow, EveryDateOfTheMapIsSentAsAnInteger)
{
    open(nullptr);
    type(form->courseNameField(), u"Astronomy"_s);
    type(form->startDateField(), u"Mar 18, 2026"_s);
    type(form->endDateField(), u"May 7, 2026"_s);
    form->meetingTimeButton(1)->setChecked(true);
    reply(200, R"({"id":"x"})");
    form->createButton()->click();
    ASSERT_TRUE(saveEnded());
    const QByteArray body = service.requests(u"PUT"_s, kSavePath).last().body;
    for (const char *key : { "startDate", "endDate" })
        EXPECT_TRUE(
            QRegularExpression(u"\"%1\":\\d+[,}]"_s.arg(text(key))).match(QString::fromUtf8(body)).hasMatch())
            << key << ": " << body.constData();
    EXPECT_TRUE(
        QRegularExpression(u"\"meetingTimes\":\\[\\d+\\]"_s).match(QString::fromUtf8(body)).hasMatch())
        << body.constData();
}

// A choice button that is on stays on when clicked again: the screen shows what the course keeps.
TEST_F(CourseWindow, ClickingTheChoiceThatIsOnKeepsItOn)
{
    open(course());
    window->togglePollingOptions();
    const QList<QRadioButton *> buttons = { window->screenShareSettingsButton(0),
        window->resultsShareSettingsButton(0), window->baseFrequencyButton(0, 0),
        window->baseFrequencyButton(1, 0), window->toolbarSettingButton(0) };
    for (QRadioButton *button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isChecked());
        button->click();
        EXPECT_TRUE(button->isChecked());
    }
    EXPECT_EQ(window->model()->screenshotVisibility(), text(SCREENSHOT_VISIBILITY_QUESTION_START));
    EXPECT_EQ(window->model()->baseFrequencyCode1(), u"A"_s);
}

// While the save runs the window stays where it is, as it is.
TEST_F(CourseWindow, AFrozenWindowCanBeNeitherMovedNorMinimisedNorZoomed)
{
    open(course());
    QWidget *frame = window->courseWindow();
    QWindow *handle = frame->windowHandle();
    ASSERT_NE(handle, nullptr);
    const Qt::WindowFlags buttons
        = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    EXPECT_EQ(handle->flags() & buttons, buttons);
    const QPoint place = frame->pos();
    window->startSpinnerAnimation();
    EXPECT_EQ(handle->flags() & buttons, Qt::WindowFlags());
    // (The platform may put a moved window a point or two off the place asked for.)
    const auto near = [&frame](const QPoint &point) { return (frame->pos() - point).manhattanLength() <= 4; };
    frame->move(place + QPoint(40, 30));
    EXPECT_TRUE(waitUntil([&] { return near(place); }));
    frame->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return frame->windowState() == Qt::WindowNoState; }));
    frame->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(waitUntil([&] { return frame->windowState() == Qt::WindowNoState; }));

    // What the window system may still report of the frozen time changes nothing once the save is over.
    window->endSpinnerAnimation();
    EXPECT_EQ(handle->flags() & buttons, buttons);
    frame->move(place + QPoint(40, 30));
    QTest::qWait(50);
    EXPECT_TRUE(near(place + QPoint(40, 30)));
}

// The length of a count-down is typed as people write it: the field shows every key as typed, a time it takes
// ("2:30") is that time, saved so, and anything else ("1000", "1e309", "0:00", 75:00) stays as typed, refused
// with its reason when the field is left and at the save, and nothing is sent.
TEST_F(CourseWindow, TheTimerFieldTakesMinutesAndSecondsAsTypedAndRefusesOtherTextWithTheReason)
{
    const QString reason = text(kPollingTimerRefusalMessage);
    struct Case {
        const char *typed;
        // Nothing: refused.
        std::optional<qint64> seconds;
    };
    const Case cases[] = {
        { "2:30", 150 },
        { "1:05", 65 },
        { "0:45", 45 },
        { "01:30", 90 },
        { "59:59", 3599 },
        { "0:01", 1 },
        { "1e309", std::nullopt },
        { "1000", std::nullopt },
        { "0:00", std::nullopt },
        { "75:00", std::nullopt },
        { "2:3", std::nullopt },
        { "2 min", std::nullopt },
        { "-3", std::nullopt },
        { "1,5", std::nullopt },
        { "", std::nullopt },
    };
    qint64 saves = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        open(course());
        window->togglePollingOptions();
        form->tabWasPressed(2);
        window->toolbarSettingButton(1)->click();
        ASSERT_EQ(window->model()->pollingTimerSecs(), 30);
        QLineEdit *field = window->toolbarTimerTextField();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->courseWindow()));
        field->setFocus();
        ASSERT_TRUE(field->hasFocus()) << field->isVisible() << field->isEnabled();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text(c.typed));
        EXPECT_EQ(field->text(), text(c.typed)) << "every key lands as typed";
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
        ASSERT_NE(check, nullptr);
        field->clearFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->model()->pollingTimerSecs(), c.seconds.value_or(30));
        const bool reasonShown = check->messageLabel() && !check->messageLabel()->isHidden();
        EXPECT_EQ(reasonShown, !c.seconds);
        if (!c.seconds) {
            EXPECT_EQ(field->text(), text(c.typed)) << "a refused time stays as typed";
            EXPECT_EQ(check->messageLabel()->text(), reason);
            EXPECT_FALSE(window->validateCourseCreate()) << "the save is refused";
            window.reset();
            continue;
        }
        // Saved, the course keeps the time typed.
        reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
        form->createButton()->click();
        ASSERT_TRUE(saveEnded());
        ++saves;
        const QJsonObject settings = sentMap().value(u"settings"_s).toObject();
        EXPECT_EQ(settings.value(u"pollingTimerType"_s).toString(), u"DOWN"_s);
        EXPECT_EQ(settings.value(u"pollingTimerSecs"_s).toInteger(), *c.seconds);
        window.reset();
    }
    EXPECT_EQ(service.requests(u"PUT"_s, kSavePath).size(), saves) << "nothing refused was sent";
}

// The largest total of a question's points is 999.99 however it is split: the limit is checked on the
// decimals typed, never on a binary sum a hair above them.
TEST_F(CourseWindow, ATotalOfExactly999Point99IsTakenForEverySplitAndOneHundredthMoreIsNot)
{
    open(course());
    QLineEdit *correct = window->pointsForCorrectResponseTextField();
    QLineEdit *responding = window->pointsForRespondingTextField();
    const auto split = [&](const QString &first, const QString &second) {
        correct->clear();
        QTest::keyClicks(correct, first);
        responding->clear();
        QTest::keyClicks(responding, second);
        window->toggleCourseDetails();
        return window->validateCourseCreate();
    };
    int refused = 0;
    // Every split of 999.99 whose hundredths are a multiple of 97 (1,031 of them), and a few by hand.
    for (int hundredths = 0; hundredths <= 99999; hundredths += 97) {
        const QString first = QString::number(hundredths / 100) + u'.'
            + QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
        const int rest = 99999 - hundredths;
        const QString second = QString::number(rest / 100) + u'.'
            + QStringLiteral("%1").arg(rest % 100, 2, 10, QLatin1Char('0'));
        refused += split(first, second) ? 0 : 1;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_TRUE(split(u"999.89"_s, u"0.10"_s));
    EXPECT_TRUE(split(u"500.01"_s, u"499.98"_s));
    EXPECT_FALSE(split(u"999.89"_s, u"0.11"_s));
    EXPECT_EQ(
        shownMessages(), QStringList { text(ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS) });
    EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());
}

// ---- Institution search ----

const QString kSearchPath = u"/vantry/v1/search"_s;

QByteArray institutionsReply(const QString &list)
{
    return (u"{\"autoCompletions\":"_s + list + u"}"_s).toUtf8();
}

TEST_F(CourseWindow, QuickKeysSendOneSearchAfterThePauseAndOnlyTheReplysOwnListFillsIt)
{
    open(nullptr);
    // Beside its list the reply holds a count and another list; entries without a text name or id are
    // skipped.
    service.script(u"POST"_s, kSearchPath,
        FakeReply::json(200,
            R"({"count":4,"institutions":[{"name":"Elsewhere","id":"x-1"}],"autoCompletions":[)"
            R"({"name":"North","id":"n-1"},{"name":"Northfield State","id":"inst-9"},{"name":5,"id":"bad"},)"
            R"({"id":"nameless"},"not an entry",{"name":"North","id":"n-2"},{"name":"Norway"}]})"));
    QLineEdit *field = form->institutionNameField();
    field->setFocus();
    for (const QString &typed : { u"N"_s, u"No"_s, u"Nor"_s, u"Nort"_s, u"North"_s })
        type(field, typed);
    EXPECT_TRUE(window->isInstitutionSearchPending());
    EXPECT_TRUE(service.requests(u"POST"_s, kSearchPath).isEmpty()) << "nothing goes out while the keys come";
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    ASSERT_TRUE(waitUntil([&] { return !service.requests(u"POST"_s, kSearchPath).isEmpty(); }));
    EXPECT_GE(sinceLastKey.elapsed(), INSTITUTION_SEARCH_DELAY_MS - 20);
    const QList<RecordedRequest> sent = service.requests(u"POST"_s, kSearchPath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(sent[0].body).object(),
        QJsonObject({ { u"type"_s, u"institute"_s }, { u"value"_s, u"North"_s }, { u"limit"_s, 25 } }));

    TWScrollListView *list = form->institutionCompletionScrollListView();
    ASSERT_TRUE(waitUntil([&] { return !list->isHidden(); }));
    EXPECT_EQ(list->data(), QStringList({ u"North"_s, u"Northfield State"_s, u"North"_s }));
    EXPECT_EQ(window->model()->autoCompletions(), list->data());
    // The typed text names two institutions: the later one's id stands, the chosen name does not change.
    EXPECT_EQ(window->model()->institutionId(), u"n-2"_s);
    EXPECT_EQ(window->model()->institutionName(), u"Northfield State"_s);
}

TEST_F(CourseWindow, ARepliesForAnEarlierTextOrWithoutNamesOrFailedLeaveTheListHidden)
{
    open(nullptr);
    TWScrollListView *list = form->institutionCompletionScrollListView();
    QLineEdit *field = form->institutionNameField();
    LogCapture telemetry;
    struct Case {
        const char *name;
        FakeReply reply;
        bool clearAfterSending;
        int telemetry;
    };
    const Case cases[] = {
        { "cleared while the search runs",
            FakeReply::json(200, institutionsReply(uR"([{"name":"Oak","id":"o"}])"_s))
                .after(std::chrono::milliseconds(300)),
            true, 0 },
        { "no institutions", FakeReply::json(200, institutionsReply(u"[]"_s)), false, 0 },
        { "no list at all", FakeReply::json(200, R"({"autoCompletions":{"name":"Oak","id":"o"}})"), false,
            0 },
        { "refused", FakeReply::json(500, R"({"error":{"desc":"down"}})"), false, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        const int telemetryBefore = telemetry.telemetryEvents();
        service.script(u"POST"_s, kSearchPath, c.reply);
        type(field, u"Oa"_s);
        ASSERT_TRUE(waitUntil([&] { return service.requests(u"POST"_s, kSearchPath).size() == 1; }));
        if (c.clearAfterSending) {
            type(field, QString());
            EXPECT_TRUE(list->isHidden()) << "an empty field hides the list at once";
        }
        // Whatever the reply, the list stays hidden and nothing is shown.
        QTest::qWait(c.clearAfterSending ? 600 : 150);
        EXPECT_TRUE(list->isHidden());
        EXPECT_TRUE(window->model()->autoCompletions().isEmpty());
        EXPECT_FALSE(window->isInstitutionSearchPending());
        EXPECT_EQ(telemetry.telemetryEvents() - telemetryBefore, c.telemetry);
        EXPECT_TRUE(alerts.alerts().isEmpty());
        type(field, QString());
    }
}

TEST_F(CourseWindow, KeysInTheInstitutionFieldWorkTheShownListAndReturnOtherwiseSaves)
{
    open(course());
    service.script(u"POST"_s, kSearchPath,
        FakeReply::json(200,
            institutionsReply(
                uR"([{"name":"Northfield State","id":"inst-1"},{"name":"Northgate College","id":"inst-2"}])"_s)));
    reply(200, R"({"id":"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"})");
    QLineEdit *field = form->institutionNameField();
    TWScrollListView *list = form->institutionCompletionScrollListView();
    field->setFocus();
    type(field, u"North"_s);
    ASSERT_TRUE(waitUntil([&] { return !list->isHidden(); }));
    EXPECT_EQ(list->selectedRow(), 0);

    // The arrows of another field leave the list alone.
    QTest::keyClick(form->courseNameField(), Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 1);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 1);

    // Return picks the row and saves nothing.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(window->model()->institutionName(), u"Northgate College"_s);
    EXPECT_EQ(window->model()->institutionId(), u"inst-2"_s);
    EXPECT_EQ(field->text(), u"Northgate College"_s);
    EXPECT_TRUE(list->isHidden());
    QTest::qWait(50);
    EXPECT_TRUE(service.requests(u"PUT"_s, kSavePath).isEmpty());

    // With the list hidden, Return reaches the default button: the course is saved.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.requests(u"PUT"_s, kSavePath).size() == 1; }));
    EXPECT_EQ(sentMap().value(u"institutionId"_s).toString(), u"inst-2"_s);
}

// The list covers the rows under the institution field only as far as its own rows go, and goes when the
// user turns elsewhere.
TEST_F(CourseWindow, TheShownInstitutionListTakesOnlyItsRowsAndGoesOnEscapeOrAClickElsewhere)
{
    open(nullptr);
    // The account forms' key for the reply's list serves too.
    const FakeReply found = FakeReply::json(
        200, R"({"institutions":[{"name":"North","id":"n-1"},{"name":"Northgate","id":"n-2"}]})");
    service.script(u"POST"_s, kSearchPath, { found, found });
    QLineEdit *field = form->institutionNameField();
    TWScrollListView *list = form->institutionCompletionScrollListView();
    field->setFocus();
    type(field, u"Nor"_s);
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    EXPECT_EQ(list->data(), QStringList({ u"North"_s, u"Northgate"_s }));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(list->isHidden());
    EXPECT_TRUE(window->courseWindow()->isVisible()) << "Escape with the list shown only hides the list";

    type(field, u"Nort"_s);
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    QCheckBox *monday = form->meetingTimeButton(0);
    ASSERT_TRUE(list->geometry().contains(monday->geometry().center())) << "the box lies in the list's frame";
    QWindow *handle = window->courseWindow()->windowHandle();
    QTest::mouseClick(
        handle, Qt::LeftButton, {}, handle->mapFromGlobal(monday->mapToGlobal(monday->rect().center())));
    EXPECT_TRUE(monday->isChecked());
    EXPECT_TRUE(list->isHidden());
}

// Left by Tab, the institution field takes its list along, and a reply that comes once the user is elsewhere
// shows none: the list would lie over the fields below and a click on Course Name would pick an institution.
TEST_F(CourseWindow, TheInstitutionListGoesWithTheFieldsFocusAndALateReplyShowsNone)
{
    open(nullptr);
    const FakeReply found = FakeReply::json(200,
        institutionsReply(uR"([{"name":"North","id":"n-1"},{"name":"Northgate","id":"n-2"},)"
                          uR"({"name":"Nortonville","id":"n-3"}])"_s));
    FakeReply late = found;
    late.after(std::chrono::milliseconds(300));
    service.script(u"POST"_s, kSearchPath, { found, late });
    QLineEdit *field = form->institutionNameField();
    QLineEdit *name = form->courseNameField();
    TWScrollListView *list = form->institutionCompletionScrollListView();
    field->setFocus();
    type(field, u"Nor"_s);
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(list->isHidden());

    // The user types on and moves to the course name before the reply comes.
    field->setFocus();
    type(field, u"Nort"_s);
    ASSERT_TRUE(waitUntil([&] { return service.requests(u"POST"_s, kSearchPath).size() == 2; }));
    window->model()->setAutoCompletions({});
    name->setFocus();
    ASSERT_TRUE(waitUntil([&] { return window->model()->autoCompletions().size() == 3; }));
    EXPECT_TRUE(list->isHidden());

    // A click on the course name where the list would lie goes to the course name, and typing lands there.
    const QPoint inName(name->width() / 2, name->height() / 2);
    ASSERT_TRUE(QRect(list->mapToGlobal(QPoint(0, 0)), list->size()).contains(name->mapToGlobal(inName)))
        << "the list's frame covers the course name";
    QWindow *handle = window->courseWindow()->windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {}, handle->mapFromGlobal(name->mapToGlobal(inName)));
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClicks(QApplication::focusWidget(), u"Geology"_s);
    EXPECT_EQ(name->text(), u"Geology"_s);
    EXPECT_EQ(field->text(), u"Nort"_s);
    EXPECT_EQ(window->model()->institutionName(), u"Northfield State"_s);
}

// ---- LMS link ----

TEST_F(CourseWindow, TheLmsLinkIsFetchedOnceBehindTheOverlayOnlyWhenSlowAndCopied)
{
    // "Slow" is the overlay's moment passing before the reply is in: its timer runs on a clock of the test's,
    // moved on while no reply can be taken (the event loop does not run), or only once the reply is in.
    SimulatedTimers timers;
    const double moment = kLmsLinkOverlayDelayMs / 1000.0;
    const QString link = u"https://lms.example/course/6B1F"_s;
    for (const bool slow : { true, false }) {
        SCOPED_TRACE(slow ? "slow" : "quick");
        service.clearRequests();
        open(course());
        service.script(
            u"GET"_s, kLmsLinkPath, FakeReply::json(200, (u"{\"url\":\""_s + link + u"\"}"_s).toUtf8()));
        window->toggleLmsSync();
        EXPECT_EQ(window->currentPane(), window->lmsSyncView());
        EXPECT_TRUE(window->isFrozen()) << "frozen at once";
        EXPECT_FALSE(window->overlayViewForLMSSync()->isVisible());
        if (slow) {
            timers.advance(moment * 0.6);
            EXPECT_FALSE(window->overlayViewForLMSSync()->isVisible()) << "no overlay within the moment";
            timers.advance(moment * 0.4);
            EXPECT_TRUE(window->overlayViewForLMSSync()->isVisible());
            EXPECT_FALSE(window->overlayViewForCourseDetails()->isHidden()) << "every pane's overlay";
        }
        ASSERT_TRUE(saveEnded());
        EXPECT_EQ(window->lmsLinkTextField()->text(), link);
        EXPECT_EQ(window->model()->lmsLink(), link);
        EXPECT_FALSE(window->overlayViewForLMSSync()->isVisible());
        // The overlay's timer, due after the reply, finds the fetch done and shows nothing.
        timers.advance(moment);
        EXPECT_FALSE(window->overlayViewForLMSSync()->isVisible());
        EXPECT_EQ(timers.liveTimers(), 0);
        const RecordedRequest sent = service.lastRequest(u"GET"_s, kLmsLinkPath);
        const QUrlQuery query(sent.query);
        EXPECT_EQ(query.queryItemValue(u"instructorId"_s), kUser);
        EXPECT_EQ(query.queryItemValue(u"courseId"_s), kCourseId);

        // Another visit asks no more: nothing is started, so nothing can reach the service.
        window->toggleCourseDetails();
        window->toggleLmsSync();
        EXPECT_FALSE(window->isFrozen());
        EXPECT_EQ(timers.liveTimers(), 0);
        EXPECT_EQ(service.requests(u"GET"_s, kLmsLinkPath).size(), 1);
        window.reset();
    }

    // Copy puts the link on the clipboard and says so until the pane is shown again.
    open(course());
    window->toggleLmsSync();
    ASSERT_TRUE(saveEnded());
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(window->copiedToClipboardLabel()->isVisibleTo(window->lmsSyncView()));
    window->lmsCopyLinkButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_TRUE(window->copiedToClipboardLabel()->isVisibleTo(window->lmsSyncView()));
    window->toggleCourseDetails();
    window->toggleLmsSync();
    EXPECT_FALSE(window->copiedToClipboardLabel()->isVisibleTo(window->lmsSyncView()));
}

TEST_F(CourseWindow, AFailedLmsLinkFetchAlertsUnfreezesAndIsTriedAgainOnTheNextVisit)
{
    LogCapture telemetry;
    open(course());
    service.script(u"GET"_s, kLmsLinkPath,
        { FakeReply::json(500, R"({"error":{"desc":"down"}})"),
            FakeReply::json(200, R"({"url":"https://lms.example/again"})") });
    window->toggleLmsSync();
    ASSERT_TRUE(saveEnded());
    EXPECT_EQ(alertTexts(), QStringList { text(kLmsLinkFailedMessage) });
    EXPECT_EQ(telemetry.telemetryEvents(), 1);
    EXPECT_TRUE(window->lmsLinkTextField()->text().isEmpty());
    EXPECT_TRUE(window->lmsSaveButton()->isEnabled());

    // The check box shows the model's flag each time the pane shows; a click changes the model at once.
    window->model()->setNotifyStudentsWithInvalidGRT(false);
    window->toggleCourseDetails();
    window->toggleLmsSync();
    EXPECT_FALSE(window->notifyGRTCheckBox()->isChecked());
    ASSERT_TRUE(saveEnded());
    EXPECT_EQ(service.requests(u"GET"_s, kLmsLinkPath).size(), 2);
    EXPECT_EQ(window->lmsLinkTextField()->text(), u"https://lms.example/again"_s);
    window->notifyGRTCheckBox()->click();
    EXPECT_TRUE(window->model()->notifyStudentsWithInvalidGRT());
    EXPECT_EQ(alerts.alerts().size(), 1);
}

} // namespace
