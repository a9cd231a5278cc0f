// The quiz settings sheet against the fake service: its checks, the two questions Save may ask and when it
// asks neither, the controls off while a save runs, the sheet closed by a save that went through and kept
// with what was typed by one that failed, and the window levels put back when it closes.
#include "../../realtime/RealtimeTestSupport.h"
#include "CredentialedApi.h"
#include "QuizzingFixtures.h"
#include "TelemetryTestSupport.h"

#include "frame/ApplicationNotifications.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/settings/TWQuizzingSessionSettingsWindowController.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"

#include "core/VantryJSON.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests over this fixture run in one order: open() builds a model and its sheet, reply() scripts
// the service's answer, then Save is clicked. What comes of it is read from four records:
// updates() for the requests, m_alerts for the questions and messages, m_closes for the closings
// and m_levels for the window levels. The records are not cleared by open(), so a test that opens
// several sheets resets or offsets what it counts.
class QuizSettingsSheetTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because signInResolver below is handed its service().
        FakeServiceTest::SetUp();
        // A failure here ends SetUp and skips the test body, but TearDown still runs, so its steps
        // must cope with a sheet and model that were never made.
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, VantryID::randomVantryID().description(), QDir(m_dir.path()));
        GatewayPort::setCurrent(&m_gateway);
        // The handler captures the fixture, so it has to be removed in TearDown before the members
        // it writes to are destroyed.
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kWindowLevelsShouldChangeNotification), nullptr,
            [this](const Notification &n) { m_levels.append(n.userInfo.value(u"level"_s).toInt()); });
    }
    // Takes things down in the reverse of their dependence: the observer first, then the sheet,
    // then the model it was given as a raw pointer, then the gateway, and the base fixture last.
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        m_sheet.reset();
        m_model.reset();
        GatewayPort::setCurrent(nullptr);
        FakeServiceTest::TearDown();
    }

    // A session of ten questions (past unless asked), the first graded when asked, or the session given; its
    // sheet, shown.
    TWQuizzingSessionSettingsWindowController &open(
        bool graded = false, bool live = false, KeloSessionInfoV2Ptr info = nullptr)
    {
        // Both forms use m_sessionId, so updatePath() names the right address for a live session
        // as well as a past one. Assigning m_model destroys the previous model at once, while
        // m_sheet may still point to it. A test that calls open() again must therefore reset
        // m_sheet first.
        if (live)
            m_model = std::make_unique<TWQuizzingSessionModel>(KeloQuizV1::quiz(), KeloCourse::course(),
                JsonDict::create(), KeloAllUserSettingsV1::allUserSettings(), m_sessionId, nullptr,
                m_resolver);
        else
            m_model = std::make_unique<TWQuizzingSessionModel>(m_sessionId, KeloCourse::course(), m_resolver);
        if (!info)
            info = quizSessionInfo(10, 2.0);
        // One correct answer on the first question is enough to make the session count as graded.
        // An info passed in together with graded needs at least one question, because front() of
        // an empty list is undefined.
        if (graded)
            info->questionList()->questions().front()->correctAnswerData()->append(u"a"_s);
        // The info is set before the sheet is constructed, so the sheet starts from a model that
        // already has its quiz.
        m_model->setSessionInfo(info);
        m_sheet = std::make_unique<TWQuizzingSessionSettingsWindowController>(m_model.get());
        // The count goes up by one for each closing and is never lowered here. That lets a test
        // tell a sheet closed once from one closed twice, which isVisible() could not.
        m_sheet->setWindowWillCloseHandler([this] { ++m_closes; });
        // The window has to be shown, since isVisible() is false for each label inside a hidden
        // window, even one that is not itself hidden.
        m_sheet->window()->show();
        return *m_sheet;
    }

    // Replaces the whole text by way of real key events, so the field's own filtering and change
    // handling run. An empty text needs the Delete key: keyClicks with no characters sends nothing
    // and would leave the old text selected but in place.
    void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }

    QString updatePath() const { return u"/vantry/v1/session/quiz/update/"_s + m_sessionId.description(); }
    // The list can be empty until the request has arrived, so wait for it, or for the closing that
    // follows a save, before calling first() on it.
    QList<RecordedRequest> updates() { return service().requests(u"POST"_s, updatePath()); }
    // Scripts the answer to the next save, so call it before Save is clicked. The name in it is
    // "Renamed" whatever was typed; the status and the question count are the parts a test can
    // vary.
    void reply(int status, int questions = 10)
    {
        service().script(u"POST"_s, updatePath(),
            FakeReply::json(status,
                u"{\"session\":{\"sessionName\":\"Renamed\",\"questionCount\":%1,"
                u"\"defaultPointsPerQuestion\":2,"
                "\"defaultQuestionType\":1},\"questions\":[]}"_s.arg(questions)
                    .toUtf8()));
    }

    // The order of the members matters. m_cacheHome takes its path from m_dir, and both
    // environment values are in place before m_resolver is constructed. Destruction runs
    // backwards, so the resolver goes while the directory and the environment still stand.
    QTemporaryDir m_dir;
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScopedEnvironment m_cacheHome { "XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(u"cache"_s)) };
    TWDependencyResolver m_resolver;
    FakeGatewayPort m_gateway;
    ScriptedAlertPresenter m_alerts;
    // Declared after m_alerts, so it is destroyed first and does not outlive the presenter it
    // points to.
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    VantryID m_sessionId = VantryID::randomVantryID();
    std::unique_ptr<TWQuizzingSessionModel> m_model;
    std::unique_ptr<TWQuizzingSessionSettingsWindowController> m_sheet;
    QObject m_listener;
    QList<int> m_levels;
    int m_closes = 0;
};

} // namespace

// The default open() gives a past session with ten questions at 2.0 points each. The points show
// as "2", without a decimal part, and the count moves from the field to the label.
TEST_F(QuizSettingsSheetTest, APastSessionShowsItsQuizWithTheCountAsALabel)
{
    TWQuizzingSessionSettingsWindowController &sheet = open();
    EXPECT_EQ(sheet.quizNameField()->text(), u"Quiz 3"_s);
    EXPECT_EQ(sheet.pointsPerQuestionField()->text(), u"2"_s);
    EXPECT_TRUE(sheet.numberOfQuestionsField()->isHidden());
    EXPECT_FALSE(sheet.numberOfQuestionsLabel()->isHidden());
    EXPECT_EQ(sheet.numberOfQuestionsLabel()->text(), u"10"_s);
    EXPECT_FALSE(sheet.multipleChoiceButton()->isEnabled());
    EXPECT_FALSE(sheet.shortAnswerButton()->isEnabled());
    EXPECT_FALSE(sheet.numericButton()->isEnabled());
    EXPECT_TRUE(sheet.saveButtonControl()->isEnabled());
    EXPECT_TRUE(sheet.progressIndicator()->isHidden());
}

TEST_F(QuizSettingsSheetTest, ChecksNameNumberAndPointsInThatOrder)
{
    // Opened as a live session, because a past one hides the count field that the second case
    // types into.
    TWQuizzingSessionSettingsWindowController &sheet = open(false, true);
    EXPECT_FALSE(sheet.numberOfQuestionsField()->isHidden()) << "a live session's count is a field";
    EXPECT_TRUE(sheet.numberOfQuestionsLabel()->isHidden());
    EXPECT_TRUE(sheet.multipleChoiceButton()->isEnabled());
    EXPECT_TRUE(sheet.multipleChoiceButton()->isChecked());
    struct Case {
        const char *name;
        QString quizName, questions, points;
        QString error;
        TWTextFieldWithError *field;
    };
    const QList<Case> cases = {
        { "blank name", u"   "_s, u"10"_s, u"2"_s, u"Quiz name is required."_s, sheet.quizNameField() },
        { "no questions", u"Quiz"_s, QString(), u"2"_s, u"Number of questions is required."_s,
            sheet.numberOfQuestionsField() },
        { "no points", u"Quiz"_s, u"10"_s, QString(), u"Points per question must be between 1 and 999."_s,
            sheet.pointsPerQuestionField() },
    };
    // The sheet stays open from case to case and all three fields are typed anew. Comparing
    // hasError() on each field therefore also shows that the mark left by the previous case is
    // gone: in the second case the name field must have lost the mark it got in the first.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        type(sheet.quizNameField(), test.quizName);
        type(sheet.numberOfQuestionsField(), test.questions);
        type(sheet.pointsPerQuestionField(), test.points);
        sheet.saveButtonControl()->click();
        EXPECT_EQ(sheet.errorLabel()->text(), test.error);
        EXPECT_FALSE(sheet.errorLabel()->isHidden());
        for (TWTextFieldWithError *field :
            { sheet.quizNameField(), sheet.numberOfQuestionsField(), sheet.pointsPerQuestionField() })
            EXPECT_EQ(field->hasError(), field == test.field) << field->objectName().toStdString();
    }
    // The last case left the mark on the points field. A key typed in the name field clears it, so
    // typing anywhere in these fields resets the whole check and not just the edited field.
    QTest::keyClicks(sheet.quizNameField(), u"x"_s);
    EXPECT_TRUE(sheet.errorLabel()->isHidden());
    EXPECT_FALSE(sheet.pointsPerQuestionField()->hasError());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_TRUE(updates().isEmpty());
}

// Numbers typed key by key are sent as typed, or refused with the reason under the field and nothing sent:
// never "-3" as 3, "1e309" as 130 or "1,5" as 15; a decimal comma reads as the language reads it.
TEST_F(QuizSettingsSheetTest, TypedNumbersAreSentAsTypedOrRefusedWithTheReason)
{
    // There are two sources of refusal. Text the field cannot accept gets the field's own reason,
    // while emptied points pass the field as 0 and are caught by the sheet's range check, which
    // has its own wording.
    const QString points = u"Enter a number from 1 to 999, with at most 2 decimals."_s;
    const QString range = u"Points per question must be between 1 and 999."_s;
    const QString questions = u"Enter a whole number from 1 to 200."_s;
    struct Case {
        QLocale::Language language;
        const char *field;
        QString typed;
        // A value means the save goes out with that number and no reason is shown; nullopt means
        // the save is refused with the reason below.
        std::optional<double> sent;
        QString reason;
    };
    // The limits are tried from both sides: 999 and 200 are sent, 1000 and 201 are refused. "1,5"
    // appears under two languages, refused under C and sent as 1.5 under German. "1.234" fails as
    // points for its third decimal and as a count for not being whole.
    const Case cases[] = {
        { QLocale::C, "pointsPerQuestionField", u"-3"_s, std::nullopt, points },
        { QLocale::C, "pointsPerQuestionField", u"0.5"_s, std::nullopt, points },
        { QLocale::C, "pointsPerQuestionField", QString(), std::nullopt, range },
        { QLocale::C, "pointsPerQuestionField", u"1e309"_s, std::nullopt, points },
        { QLocale::C, "pointsPerQuestionField", u"1,5"_s, std::nullopt, points },
        { QLocale::German, "pointsPerQuestionField", u"1,5"_s, 1.5, QString() },
        { QLocale::C, "pointsPerQuestionField", u"1.234"_s, std::nullopt, points },
        { QLocale::C, "pointsPerQuestionField", u"999"_s, 999, QString() },
        { QLocale::C, "pointsPerQuestionField", u"1000"_s, std::nullopt, points },
        { QLocale::C, "numberOfQuestionsField", u"-3"_s, std::nullopt, questions },
        { QLocale::C, "numberOfQuestionsField", u"1e309"_s, std::nullopt, questions },
        { QLocale::C, "numberOfQuestionsField", u"1,5"_s, std::nullopt, questions },
        { QLocale::C, "numberOfQuestionsField", u"1.234"_s, std::nullopt, questions },
        { QLocale::C, "numberOfQuestionsField", u"200"_s, 200, QString() },
        { QLocale::C, "numberOfQuestionsField", u"201"_s, std::nullopt, questions },
    };
    // A default-constructed QLocale is a copy of the current default, kept here so that it can be
    // put back after the loop.
    const QLocale before;
    for (const Case &c : cases) {
        SCOPED_TRACE(
            (QLocale::languageToString(c.language) + u" "_s + QLatin1String(c.field) + u" "_s + c.typed)
                .toStdString());
        // The language is switched before open(), so the sheet and its fields are built under it.
        QLocale::setDefault(QLocale(c.language));
        service().clearRequests();
        TWQuizzingSessionSettingsWindowController &sheet = open(false, true);
        reply(200, 200);
        auto *field = sheet.window()->findChild<TWTextFieldWithError *>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        type(field, c.typed);
        EXPECT_EQ(field->text(), c.typed) << "every key lands";
        sheet.saveButtonControl()->click();
        // The reason label is found by the field's name with a suffix, for example
        // "pointsPerQuestionFieldRefusalLabel". It is looked up after the click and may be null,
        // which the checks below allow for.
        const auto *reason = sheet.window()->findChild<QLabel *>(field->objectName() + u"RefusalLabel"_s);
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return !updates().isEmpty(); }));
            const JsonDictPtr body = VantryJSON::loadFromJSON(updates().first().body).toDictionary();
            // The two fields are sent under different keys, and only the one for the field that
            // was typed into is compared.
            const QString key
                = field == sheet.pointsPerQuestionField() ? u"pointsPerQuestion"_s : u"numberOfQuestions"_s;
            // An exact comparison is fine here, as 1.5, 999 and 200 are all held exactly by a
            // double.
            EXPECT_EQ(body->value(key).toDouble(), *c.sent);
            EXPECT_TRUE(reason == nullptr || reason->isHidden());
        } else {
            // The field's own reason under it, or the sheet's for a number out of its range.
            const QString shown = reason && reason->isVisible() ? reason->text()
                : sheet.errorLabel()->isVisible()               ? sheet.errorLabel()->text()
                                                                : QString();
            EXPECT_EQ(shown, c.reason);
            EXPECT_TRUE(field->hasError());
            if (!c.typed.isEmpty()) { // emptied, the field reads and shows 0
                EXPECT_EQ(field->text(), c.typed) << "the text stays as typed";
            }
            EXPECT_TRUE(sheet.window()->isVisible());
            EXPECT_TRUE(updates().isEmpty());
        }
        // The sheet goes before the next open() replaces the model under it.
        m_sheet.reset();
    }
    QLocale::setDefault(before);
}

// Which question Save asks first, if any: fewer questions with grades asks only about the grades, even at
// 100 or more with a station; more than 99 with a station asks the clicker question.
TEST_F(QuizSettingsSheetTest, SaveAsksBeforeErasingGradesOrOutgrowingClickers)
{
    struct Case {
        const char *name;
        bool graded;
        bool station;
        int from; // raised above the ten loaded first, to test a decrease from there
        QString to;
        QString asked; // empty: no question
        int answer;
        bool sent;
    };
    // Growth loses no grades, so a graded quiz going from 10 to 120 gets the clicker question.
    // Going from 150 to 120 is a decrease, so the grades question is asked, and the clicker one is
    // not, though 120 is over 99. Answer 0 keeps the sheet open with nothing sent, and answer 1
    // saves.
    const QList<Case> cases = {
        { "10 to 8, nothing graded", false, true, 10, u"8"_s, QString(), 0, true },
        { "10 to 8, graded, cancel", true, false, 10, u"8"_s, u"Session Settings"_s, 0, false },
        { "10 to 8, graded, save", true, false, 10, u"8"_s, u"Session Settings"_s, 1, true },
        { "150 to 120, graded, station", true, true, 150, u"120"_s, u"Session Settings"_s, 1, true },
        { "up to 120, station, no", false, true, 10, u"120"_s,
            u"Quiz length not supported for students with clickers"_s, 0, false },
        { "up to 120, station, yes", true, true, 10, u"120"_s,
            u"Quiz length not supported for students with clickers"_s, 1, true },
        { "up to 120, no station", false, false, 10, u"120"_s, QString(), 0, true },
        { "99 with a station", false, true, 10, u"99"_s, QString(), 0, true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        service().clearRequests();
        m_sheet.reset();
        m_gateway.setGatewayConnected(test.station);
        // Alerts pile up over the cases, so each case counts from here.
        const qsizetype alertsBefore = m_alerts.alerts().size();
        TWQuizzingSessionSettingsWindowController &sheet = open(test.graded);
        // The old count is set on the model's quiz and the new one on the view model, and Save
        // compares the two: 150 here against 120 there is a decrease.
        m_model->quiz()->setNumberOfQuestions(test.from);
        // The count of a live session is a field; a past one's is a label, set here through its view model.
        sheet.viewModel()->setNumberOfQuestions(test.to.toLongLong());
        reply(200, int(test.to.toLongLong()));
        // An answer is scripted just for the cases that expect a question, so none is left over
        // for a later case.
        if (!test.asked.isEmpty())
            m_alerts.answerWith(test.answer);
        sheet.saveButtonControl()->click();
        ASSERT_EQ(m_alerts.alerts().size() - alertsBefore, test.asked.isEmpty() ? 0 : 1);
        if (!test.asked.isEmpty()) {
            EXPECT_EQ(m_alerts.alerts().last().messageText, test.asked);
        }
        // Read straight after the click, before the test waits for the reply that ends the
        // request.
        EXPECT_EQ(sheet.viewModel()->isQuizUpdateRequestInProgress(), test.sent);
        if (test.sent) {
            ASSERT_TRUE(waitUntil([&] { return m_closes == 1; }));
            const JsonDictPtr body = VantryJSON::loadFromJSON(updates().first().body).toDictionary();
            EXPECT_EQ(body->value(u"numberOfQuestions"_s).toInt64(), test.to.toLongLong());
        } else {
            // The condition never holds, so this simply lets 30 milliseconds pass, giving a
            // request sent by mistake time to show up in updates().
            waitUntil([] { return false; }, std::chrono::milliseconds(30));
            EXPECT_TRUE(updates().isEmpty());
            EXPECT_TRUE(sheet.window()->isVisible());
        }
        // Set back so that the wait for exactly one closing works for the next case.
        m_closes = 0;
    }
}

TEST_F(QuizSettingsSheetTest, ASaveTurnsTheControlsOffAndClosesTheSheet)
{
    TWQuizzingSessionSettingsWindowController &sheet = open();
    // Scripted directly instead of through reply(), because the answer has to be held back for 200
    // milliseconds. The checks up to the next wait have to run within that time, while the save is
    // still under way.
    service().script(u"POST"_s, updatePath(),
        FakeReply::json(200,
            R"({"session":{"sessionName":"Renamed","questionCount":10,"defaultPointsPerQuestion":2.5},"questions":[]})")
            .after(std::chrono::milliseconds(200)));
    type(sheet.quizNameField(), u"Renamed"_s);
    type(sheet.pointsPerQuestionField(), u"2.5"_s);
    sheet.saveButtonControl()->click();
    // The list's type is spelled out because the controls are pointers to different classes, from
    // which no common element type could be deduced.
    for (QWidget *control :
        std::initializer_list<QWidget *> { sheet.quizNameField(), sheet.pointsPerQuestionField(),
            sheet.numberOfQuestionsField(), sheet.cancelButtonControl(), sheet.saveButtonControl() })
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(sheet.progressIndicator()->isHidden());
    sheet.window()->close();
    EXPECT_TRUE(sheet.window()->isVisible()) << "the close button is off while the save runs";
    sheet.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.window()));
    QTest::keyClick(sheet.window(), Qt::Key_Escape);
    EXPECT_TRUE(sheet.window()->isVisible()) << "and Escape with it";
    EXPECT_EQ(m_closes, 0);

    // The first closing comes with the reply. The attempts above left the count at 0, so reaching
    // 1 means the save itself closed the sheet.
    ASSERT_TRUE(waitUntil([&] { return m_closes == 1; }));
    EXPECT_FALSE(sheet.window()->isVisible());
    // A single entry shows that the refused closings did not post a level change of their own.
    EXPECT_EQ(m_levels, QList<int> { kStatusWindowLevel });
    const JsonDictPtr body = VantryJSON::loadFromJSON(updates().first().body).toDictionary();
    EXPECT_EQ(body->value(u"sessionName"_s).toString(), u"Renamed"_s);
    EXPECT_DOUBLE_EQ(body->value(u"pointsPerQuestion"_s).toDouble(), 2.5);
    // The new name has also reached the session model, from which this title is read.
    EXPECT_EQ(m_model->answerAndResultsWindowTitle(), u"Renamed"_s);
}

TEST_F(QuizSettingsSheetTest, SavedForARenameTheServicesPointsGoBackAsTheyCame)
{
    // Points single precision cannot hold, as the service sends them: the sheet saved for a new name alone
    // sends them back in the same digits (within the field's 1 to 999, which it checks before a save).
    for (const char *points : { "1.1", "2.3", "998.99", "12.34" }) {
        SCOPED_TRACE(points);
        // The digits are pasted into the JSON as text, so the service's number arrives exactly as
        // written and no formatting in the test can alter it.
        const QByteArray info = QByteArray(R"({"session":{"sessionName":"Quiz 3","questionCount":3,)")
            + R"("defaultPointsPerQuestion":)" + points + R"(,"defaultQuestionType":1},"questions":[)"
            + R"({"id":"A0000000-0000-4000-8000-000000000001","questionNumber":1,"questionType":1}]})";
        TWQuizzingSessionSettingsWindowController &sheet = open(
            false, false, KeloSessionInfoV2::sessionInfoFromDictionary(VantryJSON::loadFromJSON(info)));
        ASSERT_EQ(sheet.pointsPerQuestionField()->text(), QString::fromLatin1(points));
        service().clearRequests();
        reply(200);
        type(sheet.quizNameField(), u"Renamed"_s);
        sheet.saveButtonControl()->click();
        ASSERT_TRUE(waitUntil([&] { return !updates().isEmpty(); }));
        const QByteArray body = updates().first().body;
        // The raw bytes are searched because parsing would hide extra digits. Passed through
        // single precision, 1.1 would come out as about 1.10000002; the comma after the number
        // makes sure that such a longer run of digits does not match.
        EXPECT_TRUE(body.contains(QByteArray(R"("pointsPerQuestion":)") + points + ","))
            << body.toStdString();
        EXPECT_EQ(VantryJSON::loadFromJSON(body).toDictionary()->value(u"pointsPerQuestion"_s).toDouble(),
            std::stod(points));
        // Waits for the closing, so the save has finished before the sheet and then the model are
        // destroyed.
        ASSERT_TRUE(waitUntil([&] { return !sheet.window()->isVisible(); }));
        m_sheet.reset();
        m_model.reset();
    }
}

TEST_F(QuizSettingsSheetTest, AFailedSaveKeepsTheSheetOpenWithWhatWasTyped)
{
    TWQuizzingSessionSettingsWindowController &sheet = open();
    reply(500);
    type(sheet.quizNameField(), u"Renamed"_s);
    sheet.saveButtonControl()->click();
    // The flag is also down when no save was ever started, so it is the alert asserted next that
    // shows the request went out and failed.
    ASSERT_TRUE(waitUntil([&] { return !sheet.viewModel()->isQuizUpdateRequestInProgress(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1) << "the session model says why";
    EXPECT_EQ(m_alerts.alerts().first().messageText, QString::fromLatin1(kCouldNotUpdateQuizMessage));
    EXPECT_TRUE(sheet.window()->isVisible());
    EXPECT_EQ(m_closes, 0);
    EXPECT_EQ(sheet.quizNameField()->text(), u"Renamed"_s);
    EXPECT_TRUE(sheet.quizNameField()->isEnabled());
    EXPECT_TRUE(sheet.saveButtonControl()->isEnabled());
    EXPECT_TRUE(sheet.progressIndicator()->isHidden());

    // Cancel closes it without a request, once, and puts the window levels back.
    sheet.cancelButtonControl()->click();
    EXPECT_FALSE(sheet.window()->isVisible());
    EXPECT_EQ(m_closes, 1);
    // The one request is the failed save from before; Cancel added none.
    EXPECT_EQ(updates().size(), 1);
    // One level change in all, so the failed save posted none and the closing posted it.
    EXPECT_EQ(m_levels, QList<int> { kStatusWindowLevel });
}

// Escape does what Cancel does: the sheet closes, once, and nothing typed is sent.
TEST_F(QuizSettingsSheetTest, EscapeClosesTheSheetAsCancelDoes)
{
    TWQuizzingSessionSettingsWindowController &sheet = open();
    sheet.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.window()));
    // The points are changed from 2 to 7 first, so there is an edit to throw away when Escape
    // closes the sheet.
    type(sheet.pointsPerQuestionField(), u"7"_s);
    QTest::keyClick(sheet.pointsPerQuestionField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.window()->isVisible());
    EXPECT_EQ(m_closes, 1);
    EXPECT_TRUE(updates().isEmpty());
}

// Another session's save is not this sheet's.
TEST_F(QuizSettingsSheetTest, HearsOnlyItsOwnSessionsSave)
{
    TWQuizzingSessionSettingsWindowController &sheet = open();
    // Raised by hand to put the sheet in the state of waiting for a save, without sending one.
    sheet.viewModel()->setIsQuizUpdateRequestInProgress(true);
    QObject other;
    // The notification reports success but names another sender. A sheet that listened to any
    // sender would take it as the end of its own save, closing and lowering the flag, which the
    // two checks below rule out.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kQuizSettingsUpdateRequestDidEndNotification), &other,
        { { QString::fromLatin1(kQuizSettingsIsErrorKey), false } });
    EXPECT_TRUE(sheet.window()->isVisible());
    EXPECT_TRUE(sheet.viewModel()->isQuizUpdateRequestInProgress());
}

// A session model that can send nothing (signed out) tells no end: the sheet does not wait for one.
TEST_F(QuizSettingsSheetTest, ASaveThatCannotBeSentLeavesTheSheetEditable)
{
    // This resolver never goes through signInResolver, unlike the fixture's. The resolver, model
    // and sheet are locals in this order, so the sheet is destroyed first and the model before its
    // resolver.
    TWDependencyResolver signedOut;
    TWQuizzingSessionModel model(m_sessionId, KeloCourse::course(), signedOut);
    model.setSessionInfo(quizSessionInfo(10, 2.0f));
    TWQuizzingSessionSettingsWindowController sheet(&model);
    sheet.window()->show();
    sheet.saveButtonControl()->click();
    // If the flag went up here, nothing would lower it again, and the sheet would stay disabled
    // and refuse to close.
    EXPECT_FALSE(sheet.viewModel()->isQuizUpdateRequestInProgress());
    EXPECT_TRUE(sheet.saveButtonControl()->isEnabled());
    EXPECT_TRUE(sheet.progressIndicator()->isHidden());
    sheet.window()->close();
    EXPECT_FALSE(sheet.window()->isVisible()) << "the close button works";
}
