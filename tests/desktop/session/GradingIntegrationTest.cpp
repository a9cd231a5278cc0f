// Grading and editing a polling session against the fake service on loopback: the grade bodies,
// a refused grade taken back, and question deletion through a scripted confirmation.
#include "CredentialedApi.h"
#include "QuickResendPauses.h"
#include "TelemetryTestSupport.h"

#include "session/TWPollingSessionModel.h"

#include "core/VantryJSON.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "records/KeloScoreSettings.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kFirst = u"20000000-0000-4000-8000-000000000001"_s;
const QString kSecond = u"20000000-0000-4000-8000-000000000002"_s;

KeloQuestionV5Ptr question(const QString &id, bool ended, const QStringList &correct = {})
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    q->setIdentifier(VantryID::identifierFromString(id));
    q->setQuestionType(kQuestionTypeShort);
    if (ended)
        q->setEndDate(VantryDate(1000));
    const JsonListPtr list = JsonList::create();
    for (const QString &answer : correct)
        list->append(answer);
    q->setCorrectAnswerData(list);
    return q;
}

QStringList texts(const JsonListPtr &list)
{
    QStringList out;
    if (list)
        for (const JsonValue &v : *list)
            out.append(v.toString());
    return out;
}

class GradingTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_model = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, KeloCourse::course(), QString(),
            credentialedApi(service(), kUser, QDir(m_dir.path())));
        m_model->setSortedQuestions({ question(kFirst, true), question(kSecond, false) });
        for (const char *name : { kResultsWindowControlsShouldBeEnabledNotification,
                 kUpdateBlockingOverlayAlphaNotification, kUpdateResultsViewModelPropertyBindingsNotification,
                 kDeleteQuestionModalAlertWillShowNotification, kDeleteQuestionModalAlertDidShowNotification,
                 kOnQuestionDeletedNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name),
                m_model.get(), [this](const Notification &n) { m_posted.append(n); });
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        m_model.reset();
        FakeServiceTest::TearDown();
    }

    static QString gradePath(const QString &id)
    {
        return u"/vantry/v1/question/grade/update/"_s + VantryID::identifierFromString(id)->description();
    }

    static void postGrading(const char *name, const QVariantMap &userInfo)
    {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, userInfo);
    }

    static void toggle(qlonglong index, const QString &response)
    {
        postGrading(kToggleCorrectResponseNotification,
            { { u"questionIndex"_s, index }, { u"response"_s, response } });
    }

    // Marks or unmarks one answer and waits until the service answered it; what was posted before is
    // forgotten, so what follows counts this step's notifications alone.
    [[nodiscard]] bool toggleAndSettle(qlonglong index, const QString &response)
    {
        m_posted.clear();
        toggle(index, response);
        return waitUntil([&] { return gradeSettled(); });
    }

    // The grade bodies received, in order.
    QList<JsonDictPtr> gradeBodies(const QString &id)
    {
        QList<JsonDictPtr> bodies;
        for (const RecordedRequest &r : service().requests(u"POST"_s, gradePath(id)))
            bodies.append(VantryJSON::loadFromJSON(r.body).toDictionary());
        return bodies;
    }

    // The grade's answer has come back: the windows' grey veil was told once as it went and once again.
    bool gradeSettled() const { return count(kUpdateBlockingOverlayAlphaNotification) >= 2; }

    // The reply to a deletion has come back: the controls were enabled again.
    bool settled() const
    {
        return std::any_of(m_posted.cbegin(), m_posted.cend(), [](const Notification &n) {
            return n.name == QString::fromLatin1(kResultsWindowControlsShouldBeEnabledNotification)
                && n.userInfo.value(u"enabled"_s).toBool();
        });
    }

    int count(const char *name) const
    {
        return int(std::count_if(m_posted.cbegin(), m_posted.cend(),
            [&](const Notification &n) { return n.name == QString::fromLatin1(name); }));
    }

    KeloQuestionV5Ptr at(std::size_t i) const { return m_model->sortedQuestions().at(i); }

    // The instructor was told that a grade the service never answered may or may not be stored.
    bool toldNotConfirmed() const
    {
        return std::any_of(m_alerts.alerts().cbegin(), m_alerts.alerts().cend(), [](const Alert &alert) {
            return alert.messageText == QString::fromLatin1(kGradeNotConfirmedMessage);
        });
    }

    QTemporaryDir m_dir;
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    std::unique_ptr<TWPollingSessionModel> m_model;
    QObject m_listener;
    QList<Notification> m_posted;
};

JsonValue scoreOf(const JsonDictPtr &body, const QString &answer)
{
    for (const JsonValue &entry : *body->value(u"answerScoring"_s).toList())
        if (entry.toDictionary()->value(u"answerKey"_s).toString() == answer)
            return entry.toDictionary()->value(u"answerScore"_s);
    return {};
}

} // namespace

TEST_F(GradingTest, ToggleTwiceSendsCorrectThenRespondingPointsAndStoresLowerCase)
{
    KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();
    settings->setPointsCorrectResponse(2.0f);
    settings->setPointsResponding(0.5f);
    m_model->setScoreSettings(settings);
    service().script(u"POST"_s, gradePath(kFirst), FakeReply::json(200, "{}"));

    ASSERT_TRUE(toggleAndSettle(0, u"Paris"_s));
    EXPECT_EQ(texts(at(0)->correctAnswerData()), QStringList { u"paris"_s })
        << "stored as the request sent it";
    ASSERT_TRUE(toggleAndSettle(0, u"Paris"_s));

    const QList<JsonDictPtr> bodies = gradeBodies(kFirst);
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(texts(bodies[0]->value(u"correctAnswerData"_s).toList()), QStringList { u"paris"_s });
    EXPECT_EQ(scoreOf(bodies[0], u"Paris"_s).toDouble(), 2.5);
    EXPECT_FALSE(bodies[0]->value(u"correctAnswerOther"_s).toBool());
    EXPECT_TRUE(texts(bodies[1]->value(u"correctAnswerData"_s).toList()).isEmpty())
        << "the lower-cased mark is found again whatever the case posted";
    EXPECT_EQ(scoreOf(bodies[1], u"Paris"_s).toDouble(), 0.5);
    EXPECT_TRUE(texts(at(0)->correctAnswerData()).isEmpty());
    EXPECT_EQ(count(kUpdateResultsViewModelPropertyBindingsNotification), 1);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(GradingTest, DefaultPointsAreOneAndZero)
{
    service().script(u"POST"_s, gradePath(kFirst), FakeReply::json(200, "{}"));
    ASSERT_TRUE(toggleAndSettle(0, u"a"_s));
    ASSERT_TRUE(toggleAndSettle(0, u"a"_s));
    const QList<JsonDictPtr> bodies = gradeBodies(kFirst);
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_EQ(scoreOf(bodies[0], u"a"_s).toDouble(), 1.0);
    EXPECT_EQ(scoreOf(bodies[1], u"a"_s).toDouble(), 0.0);
}

TEST_F(GradingTest, BadIndexesAndMissingKeysSendNothing)
{
    toggle(2, u"a"_s); // equal to the number of questions
    toggle(-1, u"a"_s);
    postGrading(kToggleCorrectResponseNotification, { { u"questionIndex"_s, 0 } });
    postGrading(kScoreResponseNotification, { { u"questionIndex"_s, 0 }, { u"response"_s, u"a"_s } });
    postGrading(
        kScoreTargetResponseNotification, { { u"questionIndex"_s, 5 }, { u"scores"_s, QVariantMap {} } });
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_posted.isEmpty());
    EXPECT_TRUE(service().requests().isEmpty());
    EXPECT_TRUE(texts(at(0)->correctAnswerData()).isEmpty());
}

TEST_F(GradingTest, RefusedGradeIsTakenBackWithAnAlert)
{
    at(0)->correctAnswerData()->append(u"b"_s);
    const JsonListPtr shared = at(0)->correctAnswerData();
    service().script(u"POST"_s, gradePath(kFirst), FakeReply::json(500, R"({"error":"no"})"));

    toggle(0, u"c"_s);
    EXPECT_EQ(texts(shared), (QStringList { u"b"_s, u"c"_s })) << "shown at once, before the reply";
    ASSERT_TRUE(waitUntil([&] { return gradeSettled(); }));
    EXPECT_EQ(texts(at(0)->correctAnswerData()), QStringList { u"b"_s });
    EXPECT_EQ(at(0)->correctAnswerData(), shared) << "taken back in the list the adapters hold";
    EXPECT_EQ(count(kUpdateResultsViewModelPropertyBindingsNotification), 1) << "the windows refresh";
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText, u"Failed to update grade."_s);

    postGrading(kToggleResponseOtherNotification, { { u"questionIndex"_s, 0 }, { u"response"_s, u""_s } });
    ASSERT_TRUE(waitUntil([&] { return m_alerts.alerts().size() == 2; }));
    EXPECT_FALSE(at(0)->correctAnswerOther()) << "the refused Other flag comes back too";
}

// Two grades of a question out together, the newer taking over and refused: the question is back as it was
// before the first, not as the first left it, the refusal told once, and the older never sent after it.
TEST_F(GradingTest, RefusedGradesOutTogetherTakeTheQuestionBackToBeforeTheFirst)
{
    service().script(u"POST"_s, gradePath(kFirst),
        { FakeReply::json(500, R"({"error":"no"})"), FakeReply::json(500, R"({"error":"no"})") });
    toggle(0, u"Paris"_s);
    toggle(0, u"Rome"_s);
    EXPECT_EQ(texts(at(0)->correctAnswerData()), (QStringList { u"Paris"_s, u"Rome"_s }));
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
    EXPECT_TRUE(texts(at(0)->correctAnswerData()).isEmpty());
    EXPECT_EQ(m_alerts.alerts().size(), 1);
    ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }));
    EXPECT_EQ(gradeBodies(kFirst).size(), 2);
}

TEST_F(GradingTest, RefusedPointsChangeKeepsTheCorrectAnswersAndOther)
{
    // A points change leaves the marks alone, so a refused one has nothing of them to take back.
    at(0)->correctAnswerData()->append(u"b"_s);
    at(0)->setCorrectAnswerOther(true);
    const JsonListPtr shared = at(0)->correctAnswerData();
    service().script(u"POST"_s, gradePath(kFirst), FakeReply::json(500, R"({"error":"no"})"));

    postGrading(kScoreResponseNotification,
        { { u"questionIndex"_s, 0 }, { u"score"_s, 4.0 }, { u"response"_s, u"b"_s } });
    ASSERT_TRUE(waitUntil([&] { return gradeSettled(); }));
    const QList<JsonDictPtr> bodies = gradeBodies(kFirst);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(scoreOf(bodies[0], u"b"_s).toDouble(), 4.0);
    EXPECT_EQ(texts(at(0)->correctAnswerData()), QStringList { u"b"_s });
    EXPECT_EQ(at(0)->correctAnswerData(), shared);
    EXPECT_TRUE(at(0)->correctAnswerOther());
    EXPECT_EQ(count(kUpdateResultsViewModelPropertyBindingsNotification), 1) << "the windows refresh";
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText, u"Failed to update grade."_s);
}

TEST_F(GradingTest, AChangeThatCannotBeSentIsNotKept)
{
    // A question without an identifier cannot be named to the service: its marks stay as they were.
    const KeloQuestionV5Ptr nameless = question(kFirst, true, { u"b"_s });
    nameless->setIdentifier(std::nullopt);
    m_model->setSortedQuestions({ nameless });
    toggle(0, u"c"_s);
    postGrading(kToggleResponseOtherNotification, { { u"questionIndex"_s, 0 }, { u"response"_s, u""_s } });
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(nameless->correctAnswerData()), QStringList { u"b"_s });
    EXPECT_FALSE(nameless->correctAnswerOther());
    EXPECT_TRUE(service().requests().isEmpty());
    ASSERT_EQ(m_alerts.alerts().size(), 2);
    EXPECT_EQ(m_alerts.alerts().front().messageText, u"Failed to update grade."_s);
}

TEST_F(GradingTest, TargetScoresSendAnEmptyListAndNoOther)
{
    at(1)->correctAnswerData()->append(u"x"_s);
    at(1)->setCorrectAnswerOther(true);
    service().script(u"POST"_s, gradePath(kSecond), FakeReply::json(200, "{}"));
    postGrading(kScoreTargetResponseNotification,
        { { u"questionIndex"_s, 1 },
            { u"scores"_s, QVariantMap { { u"Correct"_s, 3 }, { u"Incorrect"_s, 1 } } } });
    ASSERT_TRUE(waitUntil([&] { return gradeSettled(); }));
    const QList<JsonDictPtr> bodies = gradeBodies(kSecond);
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_TRUE(texts(bodies[0]->value(u"correctAnswerData"_s).toList()).isEmpty());
    EXPECT_FALSE(bodies[0]->value(u"correctAnswerOther"_s).toBool());
    EXPECT_EQ(scoreOf(bodies[0], u"Correct"_s).toDouble(), 3.0);
}

TEST_F(GradingTest, DeletingAnOpenQuestionStopsThePoll)
{
    const QString path
        = u"/vantry/v1/question/delete/"_s + VantryID::identifierFromString(kSecond)->description();
    service().script(u"DELETE"_s, path, FakeReply::json(200, "{}"));
    m_alerts.answerWith(0);
    m_model->deleteQuestion(1);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText, u"Are you sure you want to delete this question?"_s);
    EXPECT_EQ(m_alerts.alerts().front().buttons, (QStringList { u"Delete"_s, u"Cancel"_s }));
    ASSERT_TRUE(waitUntil([&] { return count(kOnQuestionDeletedNotification) == 1; }));

    const auto deleted = std::find_if(m_posted.cbegin(), m_posted.cend(),
        [](const Notification &n) { return n.name == QString::fromLatin1(kOnQuestionDeletedNotification); });
    EXPECT_TRUE(deleted->userInfo.value(u"stopPoll"_s).toBool());
    EXPECT_EQ(deleted->userInfo.value(u"index"_s).toLongLong(), 1);
    ASSERT_EQ(m_model->sortedQuestions().size(), 1u);
    EXPECT_EQ(at(0)->identifier(), VantryID::identifierFromString(kFirst));
    EXPECT_EQ(service().requests(u"DELETE"_s, path).size(), 1);
}

TEST_F(GradingTest, CancelSendsNothingButBothAlertNotifications)
{
    m_alerts.answerWith(1);
    m_model->deleteQuestion(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(count(kDeleteQuestionModalAlertWillShowNotification), 1);
    EXPECT_EQ(count(kDeleteQuestionModalAlertDidShowNotification), 1);
    EXPECT_EQ(count(kResultsWindowControlsShouldBeEnabledNotification), 0);
    EXPECT_TRUE(service().requests().isEmpty());
    EXPECT_EQ(m_model->sortedQuestions().size(), 2u);
}

TEST_F(GradingTest, FailedDeletionKeepsTheQuestionWithTheAlert)
{
    service().script(
        u"DELETE"_s, u"/vantry/v1/question/delete/*"_s, FakeReply::json(500, R"({"error":"no"})"));
    m_model->deleteQuestion(0);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 2);
    EXPECT_EQ(m_alerts.alerts().last().messageText,
        u"Failed to delete question. Please check internet connection and try again."_s);
    EXPECT_EQ(m_model->sortedQuestions().size(), 2u);
    EXPECT_EQ(count(kOnQuestionDeletedNotification), 0);
}

TEST_F(GradingTest, DeletionRemovesTheQuestionItselfAfterTheListChanged)
{
    service().script(u"DELETE"_s, u"/vantry/v1/question/delete/*"_s,
        FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    m_model->deleteQuestion(0); // the first, which has ended
    // A reload puts another question in front while the request runs.
    m_model->setSortedQuestions({ question(kSecond, false), at(0) });
    ASSERT_TRUE(waitUntil([&] { return count(kOnQuestionDeletedNotification) == 1; }));
    ASSERT_EQ(m_model->sortedQuestions().size(), 1u);
    EXPECT_EQ(at(0)->identifier(), VantryID::identifierFromString(kSecond));
    const auto deleted = std::find_if(m_posted.cbegin(), m_posted.cend(),
        [](const Notification &n) { return n.name == QString::fromLatin1(kOnQuestionDeletedNotification); });
    EXPECT_EQ(deleted->userInfo.value(u"index"_s).toLongLong(), 1) << "where it was found";
    EXPECT_FALSE(deleted->userInfo.value(u"stopPoll"_s).toBool());
}

TEST_F(GradingTest, AChangeToOneAnswerSendsEveryOtherAnswerWhatTheGradebookPaysIt)
{
    // B correct and no points set by hand: the gradebook pays B responding plus the correct-answer points.
    // Changing E's points, then marking A correct as well, must leave B (and C, D) paying what it paid.
    KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();
    settings->setPointsCorrectResponse(1.0f);
    settings->setPointsResponding(1.0f);
    m_model->setScoreSettings(settings);
    const KeloQuestionV5Ptr poll = question(kFirst, true, { u"b"_s });
    poll->setQuestionType(kQuestionTypeMulti);
    m_model->setSortedQuestions({ poll });
    service().script(u"POST"_s, gradePath(kFirst), FakeReply::json(200, "{}"));

    postGrading(kScoreResponseNotification,
        { { u"questionIndex"_s, 0 }, { u"score"_s, 0.0 }, { u"response"_s, u"e"_s } });
    ASSERT_TRUE(waitUntil([&] { return gradeSettled(); }));
    ASSERT_TRUE(toggleAndSettle(0, u"a"_s));

    const QList<JsonDictPtr> bodies = gradeBodies(kFirst);
    ASSERT_EQ(bodies.size(), 2);
    const QStringList letters { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s };
    const QList<double> expected[2] = { { 1, 2, 1, 1, 0 }, { 2, 2, 1, 1, 0 } };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(bodies[i]->value(u"answerScoring"_s).toList()->size(), 5) << i;
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(scoreOf(bodies[i], letters[j]).toDouble(), expected[i][j])
                << i << " " << letters[j].toStdString();
    }
    EXPECT_EQ(texts(bodies[0]->value(u"correctAnswerData"_s).toList()), QStringList { u"b"_s });
    EXPECT_EQ(texts(bodies[1]->value(u"correctAnswerData"_s).toList()), (QStringList { u"b"_s, u"a"_s }));

    // Points stored under an upper-case key are changed under that key, not sent twice.
    m_posted.clear();
    poll->answerScoring()->clear();
    poll->answerScoring()->push_back(std::make_shared<AnswerScoring>(u"C"_s, 3.0));
    postGrading(kScoreResponseNotification,
        { { u"questionIndex"_s, 0 }, { u"score"_s, 5.0 }, { u"response"_s, u"c"_s } });
    ASSERT_TRUE(waitUntil([&] { return gradeSettled(); }));
    const JsonDictPtr last = gradeBodies(kFirst).last();
    EXPECT_EQ(last->value(u"answerScoring"_s).toList()->size(), 5);
    EXPECT_EQ(scoreOf(last, u"C"_s).toDouble(), 5.0);
}

// Points go to the service as the instructor set them: settings of 0.1 and 0.2 pay a correct answer 0.3 and
// any other 0.2, never 0.30000000000000004.
TEST_F(GradingTest, PointsAreSentAsTheDecimalsTheSettingsHold)
{
    m_model->setScoreSettings(KeloScoreSettings::setupScoreSettingsFromDictionary(
        VantryJSON::loadFromJSON(R"({"pointsCorrectResponse":0.1,"pointsResponding":0.2})")));
    const KeloQuestionV5Ptr poll = question(kFirst, true, { u"b"_s });
    poll->setQuestionType(kQuestionTypeMulti);
    m_model->setSortedQuestions({ poll });
    service().script(u"POST"_s, gradePath(kFirst), FakeReply::json(200, "{}"));

    postGrading(kScoreResponseNotification,
        { { u"questionIndex"_s, 0 }, { u"score"_s, 0.1 }, { u"response"_s, u"e"_s } });
    ASSERT_TRUE(waitUntil([&] { return gradeSettled(); }));
    ASSERT_TRUE(toggleAndSettle(0, u"a"_s));

    const QList<RecordedRequest> sent = service().requests(u"POST"_s, gradePath(kFirst));
    ASSERT_EQ(sent.size(), 2);
    const QByteArray first = sent[0].body;
    for (const char *exact : { R"("answerKey":"a","answerScore":0.2})",
             R"("answerKey":"b","answerScore":0.3})", R"("answerKey":"e","answerScore":0.1})" })
        EXPECT_TRUE(first.contains(exact)) << exact << " in " << first.toStdString();
    const QByteArray second = sent[1].body;
    EXPECT_TRUE(second.contains(R"("answerKey":"a","answerScore":0.3})")) << second.toStdString();
    EXPECT_TRUE(second.contains(R"("answerKey":"b","answerScore":0.3})")) << second.toStdString();
}

// A grade whose connection closed after it went out may be stored: it is neither taken back nor told as
// failed, but sent again (the same grade changes nothing the second time) until the service answers it.
// The results windows are never blocked meanwhile: the instructor goes on working.
TEST_F(GradingTest, AGradeLostWithTheConnectionIsSentAgainUntilAnswered)
{
    service().script(u"POST"_s, gradePath(kFirst),
        { FakeReply::dropped(), FakeReply::dropped(), FakeReply::dropped(), FakeReply::json(200, "{}") });
    ASSERT_TRUE(toggleAndSettle(0, u"Paris"_s));
    EXPECT_GE(gradeBodies(kFirst).size(), 2);
    EXPECT_EQ(count(kResultsWindowControlsShouldBeEnabledNotification), 0);
    EXPECT_EQ(texts(at(0)->correctAnswerData()), QStringList { u"paris"_s }) << "taken back";
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// A grade the request layer let go as unknown (a gateway answered 504 to each of its tries) is told as not
// confirmed, and the window does not send it again. A newer grade of the same question made then is the last
// click: it must be what the service and the window hold once both are answered, not the older grade sent
// again after it (as it was when the window sent it again on its own, after a pause: the newer grade is made
// in that pause should the window take it again).
TEST_F(GradingTest, AGradeLetGoAsUnknownAndSentAgainByTheWindowDoesNotLandAfterANewerGrade)
{
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    QList<FakeReply> replies;
    for (int i = 0; i < OutcomeRules::kChangeTries; ++i)
        replies << FakeReply::json(504, "<html>Gateway Time-out</html>", u"text/html"_s);
    replies << FakeReply::json(200, "{}");
    service().script(u"POST"_s, gradePath(kFirst), replies);
    bool newerMade = false;
    const auto makeNewer = [&] {
        if (std::exchange(newerMade, true))
            return;
        m_posted.clear();
        toggle(0, u"Rome"_s);
        EXPECT_TRUE(waitUntil([&] { return gradeSettled(); })) << "the newer grade was not answered";
    };
    UnknownOutcome::Resend::setPauseForTests([&](const QString &, std::chrono::milliseconds) {
        makeNewer();
        return std::chrono::milliseconds(1);
    });
    const auto restore = qScopeGuard([] {
        OutcomeRules::setPause({});
        useQuickResendPauses();
    });

    toggle(0, u"Paris"_s);
    ASSERT_TRUE(waitUntil([&] { return newerMade || toldNotConfirmed(); })) << "the grade was not let go";
    makeNewer();
    ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
    const QList<JsonDictPtr> bodies = gradeBodies(kFirst);
    ASSERT_GE(bodies.size(), OutcomeRules::kChangeTries + 1);
    const QString newest = u"paris rome"_s;
    const auto marked = [](const JsonDictPtr &body) {
        return texts(body->value(u"correctAnswerData"_s).toList()).join(u' ').toStdString();
    };
    EXPECT_EQ(marked(bodies[OutcomeRules::kChangeTries]), newest.toStdString()) << "the newer grade";
    EXPECT_EQ(marked(bodies.last()), newest.toStdString())
        << "the service last received an older grade than the last click (" << bodies.size() << " sends)";
    EXPECT_EQ(texts(at(0)->correctAnswerData()).join(u' ').toStdString(), newest.toStdString())
        << "the window shows an older grade than the last click";
    EXPECT_TRUE(toldNotConfirmed()) << "the let-go grade was not told as not confirmed";
}

// One grade is one change in flight, however it is sent: what Quit and the "still sending" notice count
// (RestChangesInFlight::changes) names it once across the request layer's tries, and once it was let go as
// unknown nothing names it (the window does not send it again, which named it twice: once for the window's
// resend and once more for the request layer's send).
TEST_F(GradingTest, AGradeSentAgainByTheWindowAfterItWasLetGoIsOneChangeInFlight)
{
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    QList<FakeReply> replies;
    for (int i = 0; i < OutcomeRules::kChangeTries; ++i)
        replies << FakeReply::json(504, "<html>Gateway Time-out</html>", u"text/html"_s);
    replies << FakeReply::json(200, "{}");
    service().script(u"POST"_s, gradePath(kFirst), replies);
    int sends = 0;
    QList<qsizetype> named;
    OutcomeRules::observeSends([&](const OutcomeRules::Sent &sent) {
        if (sent.operation != RestOperation::GradeQuestion)
            return;
        ++sends;
        qsizetype grades = 0;
        for (const RestChangesInFlight::Change &change : RestChangesInFlight::changes())
            grades += change.what == u"grade question"_s ? 1 : 0;
        named << grades;
    });
    const auto restore = qScopeGuard([] {
        OutcomeRules::setPause({});
        OutcomeRules::observeSends({});
    });

    toggle(0, u"Paris"_s);
    ASSERT_TRUE(
        waitUntil([&] { return sends >= OutcomeRules::kChangeTries && RestChangesInFlight::count() == 0; }));
    EXPECT_EQ(named.first(), 1);
    EXPECT_EQ(named.last(), 1) << "the window's send again of the one grade is named twice in flight";
    EXPECT_EQ(sends, OutcomeRules::kChangeTries) << "the let-go grade was sent again by its window";
    EXPECT_TRUE(toldNotConfirmed());
}

// The same, with a newer save of the session's score settings made once the grade was let go (re-scoring the
// points set by hand): the grades of the session's questions must not land after a newer save of its
// settings, as the operations' table says; a let-go grade sent again by the window did.
TEST_F(GradingTest, AGradeLetGoAsUnknownAndSentAgainByTheWindowDoesNotLandAfterANewerScoreSettingsSave)
{
    const QString session = u"30000000-0000-4000-8000-000000000003"_s;
    const QString settingsPath = u"/vantry/v2/scoring/settings/session"_s;
    const std::shared_ptr<FacilitatorCredentialedRestApi> api
        = credentialedApi(service(), kUser, QDir(m_dir.path()));
    m_model = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, KeloCourse::course(), QString(), api);
    KeloQuestionV5Ptr graded = question(kFirst, true);
    graded->setSessionId(VantryID::identifierFromString(session));
    m_model->setSortedQuestions({ graded });
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    QList<FakeReply> replies;
    for (int i = 0; i < OutcomeRules::kChangeTries; ++i)
        replies << FakeReply::json(504, "<html>Gateway Time-out</html>", u"text/html"_s);
    replies << FakeReply::json(200, "{}");
    service().script(u"POST"_s, gradePath(kFirst), replies);
    service().script(u"POST"_s, settingsPath, FakeReply::json(200, "{}"));
    bool asked = false;
    bool saved = false;
    const auto save = [&] {
        if (std::exchange(asked, true))
            return;
        api->updateSessionScoreSettingsWithSessionId(VantryID::identifierFromString(session)->description(),
            KeloScoreSettings::scoreSettings(), true,
            [&saved](const RestResult &, const VantryError &) { saved = true; });
        EXPECT_TRUE(waitUntil([&] { return saved; })) << "the save was not answered";
    };
    UnknownOutcome::Resend::setPauseForTests([&](const QString &, std::chrono::milliseconds) {
        save();
        return std::chrono::milliseconds(1);
    });
    const auto restore = qScopeGuard([] {
        OutcomeRules::setPause({});
        useQuickResendPauses();
    });

    toggle(0, u"Paris"_s);
    ASSERT_TRUE(waitUntil([&] { return asked || toldNotConfirmed(); })) << "the grade was not let go";
    save();
    ASSERT_TRUE(waitUntil([&] { return saved && RestChangesInFlight::count() == 0; }));
    QStringList order;
    for (const RecordedRequest &request : service().requests())
        if (request.method == u"POST"_s)
            order << (request.path.startsWith(settingsPath) ? u"settings"_s : u"grade"_s);
    ASSERT_FALSE(order.isEmpty());
    EXPECT_EQ(order.last().toStdString(), "settings")
        << "a grade landed after the newer save of its session's score settings: "
        << order.join(u' ').toStdString();
}
