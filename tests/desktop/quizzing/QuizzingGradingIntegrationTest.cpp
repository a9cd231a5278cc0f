// Grading a quiz against the fake service on loopback: over the live session's socket while there is
// one, over REST otherwise; a refused grade keeps the mark as clicked, says so once and logs once.
#include "../../realtime/RealtimeTestSupport.h"
#include "CredentialedApi.h"
#include "LogCapture.h"
#include "QuizzingFixtures.h"
#include "TelemetryTestSupport.h"

#include "quizzing/model/TWQuizzingSessionModel.h"

#include "frame/TWDependencyResolver.h"

#include "core/VantryJSON.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "results/ResultsGradingNotifications.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own fake service, temporary directory, signed-in resolver and random session
// id. The model is left for the test to make, because its constructor decides whether the session
// is live or past and whether grades have a socket to go over.
class QuizzingGradingTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because signing in needs the fake service it provides.
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, VantryID::randomVantryID().description(), QDir(m_dir.path()));
        m_credentialsService = m_resolver.getCredentialService();
    }

    void TearDown() override
    {
        // Taken down from user to used: the model before the socket API it was given, that API
        // before the socket it sends on, and the socket is disconnected before the fake service
        // stops.
        m_model.reset();
        m_api.reset();
        if (m_socket)
            m_socket->disconnect();
        m_socket.reset();
        FakeServiceTest::TearDown();
    }

    // Call this before makeLiveModel, which hands over m_api as it is at that moment. It waits for
    // the open state, so the first grade of a test finds a usable socket.
    void openSocket()
    {
        m_socket = std::make_shared<FacilitatorSessionSocket>(service().url(u"vantry/test/socket/open"_s),
            service().url(u"vantry/test/socket/reopen"_s), m_credentialsService, m_sessionId,
            quickIntervals());
        m_api = std::make_shared<FacilitatorSocketApi>(m_credentialsService, m_socket, nullptr);
        m_socket->connect();
        ASSERT_TRUE(waitUntil([&] { return m_socket->state() == VantrySocketState::Open; }));
    }

    // With no earlier openSocket, m_api is null and grades go over REST. The session has two
    // questions worth 2 points each.
    void makeLiveModel()
    {
        m_model = std::make_unique<TWQuizzingSessionModel>(KeloQuizV1::quiz(), KeloCourse::course(),
            JsonDict::create(), KeloAllUserSettingsV1::allUserSettings(), m_sessionId, m_api, m_resolver);
        m_model->setSessionInfo(quizSessionInfo(2, 2.0f));
    }

    // Holds the id of the model's first sorted question, so it needs a model whose list is not
    // empty, as question() does too.
    QString restGradePath() const
    {
        return u"/vantry/v1/question/grade/update/"_s + question()->identifier()->description();
    }
    KeloQuestionV5Ptr question() const { return m_model->sortedQuestions().front(); }

    // Keeps just the grade updates, since other messages of the session may be recorded on the
    // same socket. The part after the name in the resource is the question's id.
    QList<RecordedSocketMessage> socketGrades()
    {
        QList<RecordedSocketMessage> found;
        for (const RecordedSocketMessage &m : service().socketMessages())
            if (m.resource().value(0) == u"questionGradeUpdate"_s)
                found.append(m);
        return found;
    }

    // Also true before anything was sent, so it is useful only after a call that has already
    // raised the count. A grading call does so before it returns, as the first test checks.
    bool settled() const { return m_model->networkRequestCount() == 0; }

    QTemporaryDir m_dir;
    // Declared before the resolver, so the telemetry host already points at loopback when the
    // services are built.
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    // Holds a pointer to m_alerts and is declared after it, so it is destroyed first and the
    // current presenter does not outlive its object.
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    std::shared_ptr<CredentialsService> m_credentialsService;
    TWDependencyResolver m_resolver;
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::shared_ptr<FacilitatorSocketApi> m_api;
    VantryID m_sessionId = VantryID::randomVantryID();
    std::unique_ptr<TWQuizzingSessionModel> m_model;
};

} // namespace

TEST_F(QuizzingGradingTest, GradeGoesOverTheSocketWhileThereIsOneAndOverRestOnceItIsGone)
{
    openSocket();
    // Both routes are scripted to succeed, so the choice of route shows in which of the two
    // recorded the grade, not in an error.
    service().scriptSocket(u"POST"_s, u"questionGradeUpdate/*"_s, FakeSocketReply::withStatus(200, "{}"));
    service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s, FakeReply::json(200, "{}"));
    makeLiveModel();
    QObject listener;
    int graphUpdates = 0;
    // Naming the model as sender leaves out graph updates posted by anything else.
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kQuizzingGraphShouldUpdateNotification), m_model.get(),
        [&](const Notification &) { ++graphUpdates; });

    m_model->updateQuestionGradesWithAnswer(u"b"_s);
    // Checked before the event loop runs again, so the reply cannot have arrived and the request
    // must still be counted.
    EXPECT_EQ(m_model->networkRequestCount(), 1);
    EXPECT_FALSE(m_model->isAddQuestionButtonEnabled()) << "no edit while a request is in flight";
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    const QList<RecordedSocketMessage> grades = socketGrades();
    ASSERT_EQ(grades.size(), 1);
    EXPECT_EQ(grades[0].method(), u"POST"_s);
    EXPECT_EQ(grades[0].resource().value(1), question()->identifier()->description());
    // A message without a body becomes empty bytes, which then fail the check below instead of
    // throwing on an empty optional.
    const JsonDictPtr body = VantryJSON::loadFromJSON(grades[0].body.value_or(QByteArray())).toDictionary();
    ASSERT_TRUE(body);
    EXPECT_EQ(texts(body->value(u"correctAnswerData"_s).toList()), QStringList { u"b"_s });
    // The grade must take one route, not both: one socket message and no REST request for the same
    // click.
    EXPECT_TRUE(service().requests(u"POST"_s, restGradePath()).isEmpty());
    EXPECT_EQ(graphUpdates, 1);
    EXPECT_TRUE(m_model->isCurrentlySelectedQuestionGraded());
    EXPECT_FALSE(m_model->isGradedBadgeHidden());

    // The session window dropped its socket API: the model holds it only weakly.
    m_api.reset();
    // Answer b is already marked correct and now gets 3.5 points of its own. With the socket API
    // gone, this same model has to choose REST at the time of sending.
    m_model->updateQuestionScoresWithAnswer(u"b"_s, 3.5f);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // Still the one message from the first grade, so the second did not go over the socket.
    EXPECT_EQ(socketGrades().size(), 1);
    const QList<RecordedRequest> rest = service().requests(u"POST"_s, restGradePath());
    ASSERT_EQ(rest.size(), 1);
    EXPECT_TRUE(rest[0].signatureValid());
    const JsonDictPtr restBody = VantryJSON::loadFromJSON(rest[0].body).toDictionary();
    // Changing the points leaves the mark alone: b is sent as the correct answer again.
    EXPECT_EQ(texts(restBody->value(u"correctAnswerData"_s).toList()), QStringList { u"b"_s });
    EXPECT_EQ(graphUpdates, 2);
    // The observer writes to a local counter by reference, so it is removed before the counter
    // goes out of scope.
    NotificationCenter::defaultCenter().removeObserver(&listener);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(QuizzingGradingTest, RefusedGradeKeepsTheMarkShowsTheMessageAndLogsOnce)
{
    service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s,
        FakeReply::json(500, R"({"error":{"desc":"no"}})"));
    makeLiveModel(); // without a socket: over REST
    // Capturing starts after the model is built, so the single event counted below comes from the
    // refused grade.
    LogCapture telemetry;

    m_model->updateQuestionGradesWithAnswer(u"c"_s);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    // A 500 with a JSON body counts as the service's answer, so the grade is sent once. Compare
    // the 504 with an HTML page in the last test, which is tried again.
    EXPECT_EQ(service().requests(u"POST"_s, restGradePath()).size(), 1);
    EXPECT_EQ(texts(question()->correctAnswerData()), QStringList { u"c"_s }) << "the mark stays as clicked";
    // Marking c gives it the session's default of 2 points, and the refusal takes back neither the
    // mark nor the points.
    EXPECT_DOUBLE_EQ(m_model->adapterForQuestion(question())->scores()->value(u"c"_s).toDouble(), 2.0);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCouldNotChangeAnswerMessage));
    EXPECT_EQ(telemetry.telemetryEvents(), 1);
    EXPECT_TRUE(m_model->isAddQuestionButtonEnabled()) << "the count fell again";
}

namespace {

// A session information reply of n multiple-choice questions, numbered from 1, with identifiers
// 30000000-...-<number>; one participant, upper-case id, submitted.
QByteArray sessionInfoReply(int questions, const QString &name = u"Quiz 3"_s)
{
    // The ids come from quizQuestion, so a test can work out the id of question n without reading
    // the reply. Only choice b has a bucket, with a count of 2.
    QStringList list;
    for (int i = 1; i <= questions; ++i)
        list.append(u"{\"id\":\"%1\",\"questionNumber\":%2,\"questionType\":1,"
                    "\"questionAnswerBuckets\":{\"b\":{\"bucketLabel\":\"b\",\"countValue\":2}}}"_s
                        .arg(quizQuestion(i)->identifier()->description())
                        .arg(i));
    // The name is put in as it is, before the other values, so it must hold no quotes, backslashes
    // or percent signs followed by digits: they would break the JSON or be taken as places for the
    // later values.
    return u"{\"session\":{\"sessionName\":\"%1\",\"questionCount\":%2,\"defaultPointsPerQuestion\":1.5,"
           "\"defaultQuestionType\":1,\"resultsViewable\":true},\"questions\":[%3],"
           "\"participants\":[{\"userId\":\"4B2A0C11-0000-4000-8000-00000000000A\",\"questionsAnswered\":2,"
           "\"assessmentSubmitted\":true}]}"_s.arg(name)
               .arg(questions)
               .arg(list.join(u','))
               .toUtf8();
}

// Tests of a session opened by its id alone, with no quiz, session information or socket API given
// to the model. What the model knows has to come from a reply, and six kinds of notification are
// recorded in the order they arrive.
class QuizzingPastSessionTest : public QuizzingGradingTest {
protected:
    void SetUp() override
    {
        QuizzingGradingTest::SetUp();
        // Made after the base set-up, since the model takes the resolver that was signed in there.
        m_model = std::make_unique<TWQuizzingSessionModel>(m_sessionId, KeloCourse::course(), m_resolver);
        // The null sender accepts notifications from anyone. This is needed for the user settings
        // news, which has no sender, and for the test that uses a second model of its own.
        for (const char *name :
            { kQuizzingSessionInfoDidLoadNotification, kQuizzingSessionInfoDidFailToLoadNotification,
                kQuizSettingsUpdateRequestDidEndNotification, kQuizzingSessionStartedNotification,
                kQuizzingSessionErrorNotification, kUserSettingsUpdatedNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), nullptr,
                [this](const Notification &n) { m_posted.append(n); });
    }
    void TearDown() override
    {
        // The observer appends to a member of this fixture, so it goes before the model and the
        // services are torn down.
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        QuizzingGradingTest::TearDown();
    }

    QString path(const char *prefix) const { return QString::fromLatin1(prefix) + m_sessionId.description(); }

    // Loads that many questions and empties the record, so a test sees only what its own steps
    // post. The wait ends on the first notification of any recorded kind, a failed load included.
    void load(int questions)
    {
        service().script(
            u"GET"_s, path("/vantry/v2/session/info/"), FakeReply::json(200, sessionInfoReply(questions)));
        m_model->loadSessionInfo();
        ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
        m_posted.clear();
    }

    QStringList postedNames() const
    {
        QStringList names;
        for (const Notification &n : m_posted)
            names.append(n.name);
        return names;
    }

    QObject m_listener;
    QList<Notification> m_posted;
};

} // namespace

TEST_F(QuizzingPastSessionTest, LoadTakesQuestionsInServiceOrderAndAFailureOnlyTells)
{
    service().script(u"GET"_s, path("/vantry/v2/session/info/"), FakeReply::json(200, sessionInfoReply(3)));
    m_model->loadSessionInfo();
    ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
    EXPECT_EQ(postedNames(), QStringList { QString::fromLatin1(kQuizzingSessionInfoDidLoadNotification) });
    ASSERT_EQ(m_model->sortedQuestions().size(), 3u);
    // Numbers 1, 2 and 3 stand at indexes 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(int(m_model->sortedQuestions()[std::size_t(i)]->questionNumber()), i + 1);
    // The reply names only bucket b, yet the question offers all five choices.
    EXPECT_EQ(m_model->adapterForQuestion(m_model->selectedQuestion())->answers()->size(), 5);
    EXPECT_EQ(m_model->quiz()->name(), u"Quiz 3"_s);
    // The quiz takes its name and its 1.5 points from the session in the reply, as this model was
    // given no quiz.
    EXPECT_DOUBLE_EQ(m_model->quiz()->pointsPerQuestion().toDouble(), 1.5);
    EXPECT_EQ(m_model->studentFeedbackButtonState(), 1);
    // The participant's id arrives in upper case and is kept in lower case, so look-ups by id must
    // use the lower-case form.
    EXPECT_EQ(m_model->submittedParticipants(), QStringList { u"4b2a0c11-0000-4000-8000-00000000000a"_s });
    EXPECT_EQ(m_model->networkRequestCount(), 0);

    m_posted.clear();
    // Started between the two loads, so the one event belongs to the failed load.
    LogCapture telemetry;
    service().script(u"GET"_s, path("/vantry/v2/session/info/"), FakeReply::json(500, "{}"));
    m_model->loadSessionInfo();
    ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
    EXPECT_EQ(
        postedNames(), QStringList { QString::fromLatin1(kQuizzingSessionInfoDidFailToLoadNotification) });
    EXPECT_EQ(telemetry.telemetryEvents(), 1);
    // A failed load is told by notification and logged, without an alert.
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// The same load call fails differently for a live model: it posts the session error with a name
// for what failed, where a past session posts that its information did not load.
TEST_F(QuizzingGradingTest, LiveLoadFailureIsASessionError)
{
    makeLiveModel();
    QObject listener;
    QList<Notification> posted;
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kQuizzingSessionErrorNotification), m_model.get(),
        [&](const Notification &n) { posted.append(n); });
    service().script(u"GET"_s, u"/vantry/v2/session/info/*"_s, FakeReply::json(404, "{}"));
    m_model->loadSessionInfo();
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty(); }));
    NotificationCenter::defaultCenter().removeObserver(&listener);
    EXPECT_EQ(posted[0].userInfo.value(u"error"_s).toString(), u"getSessionInfoError"_s);
    EXPECT_FALSE(m_model->isSessionJoined());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(QuizzingPastSessionTest, AddAndDeleteMoveTheIndexAndSendTheSelectedQuestion)
{
    load(3);
    const QString addPath = path("/vantry/v1/session/quiz/question/add/");
    const QString deletePath = path("/vantry/v1/session/quiz/question/delete/");
    // Each reply carries the whole new list, not just the change, and the model takes its
    // questions from it: three become four after adding, then three again.
    service().script(u"POST"_s, addPath, FakeReply::json(200, sessionInfoReply(4)));
    service().script(u"POST"_s, deletePath, FakeReply::json(200, sessionInfoReply(3)));

    // Adding after the last question moves two on; the larger index is kept, the last question shown.
    m_model->setCurrentQuestionIndex(2);
    m_model->addQuestion();
    ASSERT_TRUE(waitUntil([&] { return m_model->networkRequestCount() == 0; }));
    const JsonDictPtr addBody
        = VantryJSON::loadFromJSON(service().lastRequest(u"POST"_s, addPath).body).toDictionary();
    // The reference is the question selected when adding, here the third at index 2, so the
    // service knows where the new one goes.
    EXPECT_EQ(addBody->value(u"insertReferenceQuestionId"_s).toString(),
        quizQuestion(3)->identifier()->description());
    EXPECT_EQ(m_model->currentQuestionIndex(), 4);
    EXPECT_EQ(m_model->sortedQuestions().size(), 4u);

    // Deleting the last question moves back by one; any other keeps the index.
    m_model->setCurrentQuestionIndex(3);
    m_model->deleteQuestion();
    ASSERT_TRUE(waitUntil([&] { return m_model->networkRequestCount() == 0; }));
    EXPECT_EQ(m_model->currentQuestionIndex(), 2);
    // Index 1 is the middle of three. The reply leaves two questions, so the same index now shows
    // the one that moved up.
    m_model->setCurrentQuestionIndex(1);
    service().script(u"POST"_s, deletePath, FakeReply::json(200, sessionInfoReply(2)));
    m_model->deleteQuestion();
    ASSERT_TRUE(waitUntil([&] { return m_model->networkRequestCount() == 0; }));
    EXPECT_EQ(m_model->currentQuestionIndex(), 1);
    EXPECT_EQ(service().requests(u"POST"_s, deletePath).size(), 2);

    // A refused delete leaves the list as it was and says so.
    service().script(u"POST"_s, deletePath, FakeReply::json(500, "{}"));
    m_model->deleteQuestion();
    ASSERT_TRUE(waitUntil([&] { return m_model->networkRequestCount() == 0; }));
    // The refusal brings no list, so the two questions from the last good reply must still be
    // there.
    EXPECT_EQ(m_model->sortedQuestions().size(), 2u);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCouldNotDeleteQuestionMessage));
}

TEST_F(QuizzingPastSessionTest, AddAtTwoHundredAndDeleteOfTheOnlyQuestionSendNothing)
{
    load(1);
    // With a single question loaded, the delete must stop before a request is made.
    m_model->deleteQuestion();
    load(200);
    m_model->addQuestion();
    EXPECT_EQ(m_model->networkRequestCount(), 0);
    // Lets queued work run first, so a request put off to the event loop would have its chance to
    // start before the checks for none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(service().requests(u"POST"_s, path("/vantry/v1/session/quiz/question/add/")).isEmpty());
    EXPECT_TRUE(service().requests(u"POST"_s, path("/vantry/v1/session/quiz/question/delete/")).isEmpty());
}

TEST_F(QuizzingPastSessionTest, QuizSettingsTellTheirEndWithOrWithoutError)
{
    load(2);
    const QString updatePath = path("/vantry/v1/session/quiz/update/");
    // The order matters: the accepted update brings four questions and the new name, which the
    // refused one must then leave in place. Run the other way round, the refusal would have only
    // the two loaded questions to keep.
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused);
        service().script(u"POST"_s, updatePath,
            refused ? FakeReply::json(500, "{}") : FakeReply::json(200, sessionInfoReply(4, u"Renamed"_s)));
        m_posted.clear();
        m_model->quizUpdateRequest()->setSessionName(u"Renamed"_s);
        m_model->updateQuizSettings();
        ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
        EXPECT_EQ(m_posted[0].name, QString::fromLatin1(kQuizSettingsUpdateRequestDidEndNotification));
        // The same notification ends both cases, so a listener has to read isError to tell them
        // apart.
        EXPECT_EQ(m_posted[0].userInfo.value(u"isError"_s).toBool(), refused);
        EXPECT_EQ(m_model->sortedQuestions().size(), 4u) << "applied once, kept after the refusal";
        EXPECT_EQ(m_model->answerAndResultsWindowTitle(), u"Renamed"_s);
    }
    // Counted over both passes: the accepted update shows no alert and the refused one shows one.
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCouldNotUpdateQuizMessage));
}

TEST_F(QuizzingPastSessionTest, FeedbackIsSentAndStoredTrimmed)
{
    load(2);
    // The path names question 2, so the request is found there only if index 7 was brought back to
    // the last question, at index 1.
    const QString feedbackPath
        = u"/vantry/v1/question/feedback/"_s + quizQuestion(2)->identifier()->description();
    service().script(u"POST"_s, feedbackPath, FakeReply::json(200, "{}"));
    m_model->updateQuestionFeedback(u"  \n Well  done\t\n"_s, 7); // beyond the list: the last question
    ASSERT_TRUE(waitUntil([&] { return m_model->networkRequestCount() == 0; }));
    const JsonDictPtr body
        = VantryJSON::loadFromJSON(service().lastRequest(u"POST"_s, feedbackPath).body).toDictionary();
    // Spaces, tabs and line breaks go from both ends, while the two spaces between the words stay.
    // The question stores the same text that was sent.
    EXPECT_EQ(body->value(u"instructorFeedback"_s).toString(), u"Well  done"_s);
    EXPECT_EQ(m_model->sortedQuestions()[1]->instructorFeedback(), u"Well  done"_s);
    EXPECT_TRUE(m_model->isAnyQuestionHaveFeedback());
}

// Signed out meanwhile: the load ends as a failed one (the dashboard stops waiting), and feedback is kept
// unsaved and told rather than taken as sent.
TEST_F(QuizzingPastSessionTest, WithoutASignedInServiceTheLoadFailsAndFeedbackStaysUnsaved)
{
    // This resolver has had no sign-in, unlike the fixture's own, so the model built on it has no
    // service to ask.
    TWDependencyResolver signedOut;
    TWQuizzingSessionModel model(m_sessionId, KeloCourse::course(), signedOut);
    model.loadSessionInfo();
    EXPECT_TRUE(m_posted.isEmpty()) << "told after the call, as a reply would be";
    ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));
    EXPECT_EQ(
        postedNames(), QStringList { QString::fromLatin1(kQuizzingSessionInfoDidFailToLoadNotification) });

    // The load brought no questions, so the list is set by hand to give the feedback something to
    // belong to.
    model.setSessionInfo(quizSessionInfo(2));
    model.updateQuestionFeedback(u"Well done "_s, 1);
    // The wait is for the save to end, since the failure is not required to be known when the call
    // returns.
    ASSERT_TRUE(waitUntil([&] { return !model.isSavingFeedback(); }));
    // The text is kept under the question's id, already trimmed, and the question's own feedback
    // stays empty. The instructor's words are not lost, and nothing shows them as sent.
    EXPECT_EQ(model.unsavedFeedback(*quizQuestion(2)->identifier()), u"Well done"_s);
    EXPECT_TRUE(model.sortedQuestions()[1]->instructorFeedback().isEmpty());
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    // The message counts questions from 1, so index 1 is told as question 2.
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCouldNotUpdateFeedbackMessage).arg(2));
    model.cleanup();
}

TEST_F(QuizzingPastSessionTest, UserSettingsAreSentOnlyWithTheCheckBoxOn)
{
    const QString settingsPath = u"/vantry/v1/settings/user/allUserSettings"_s;
    service().script(u"POST"_s, settingsPath, FakeReply::json(200, "{}"));
    m_model->updateUserSettings();
    // The warning is hidden after the call even with the box off. The box decides only whether the
    // choice is sent to the service.
    EXPECT_TRUE(m_model->isWarningMessageHidden());
    EXPECT_EQ(m_model->networkRequestCount(), 0);
    EXPECT_TRUE(m_posted.isEmpty());

    m_model->setWarningMessageCheckBoxState(true);
    m_model->updateUserSettings();
    ASSERT_TRUE(waitUntil([&] { return m_model->networkRequestCount() == 0; }));
    const QList<RecordedRequest> sent = service().requests(u"POST"_s, settingsPath);
    ASSERT_EQ(sent.size(), 1);
    const JsonDictPtr body = VantryJSON::loadFromJSON(sent[0].body).toDictionary();
    EXPECT_TRUE(
        body->value(u"allUserSettings"_s).toDictionary()->value(u"resultsWarningMessageHidden"_s).toBool());
    // The model's own settings change along with the service's, so both agree once the request is
    // answered.
    EXPECT_TRUE(m_model->allUserSettings()->resultsWarningMessageHidden());
    // The dashboard keeps the instructor's settings from this news, which comes without a sender.
    ASSERT_EQ(m_posted.size(), 1);
    EXPECT_EQ(m_posted[0].name, QString::fromLatin1(kUserSettingsUpdatedNotification));
    EXPECT_EQ(m_posted[0].object, nullptr);
    // Compares the whole map, so an additional key would fail the test as well as a missing one.
    EXPECT_EQ(m_posted[0].userInfo, (QVariantMap { { u"resultsWarningMessageHidden"_s, true } }));
}

TEST_F(QuizzingGradingTest, AChangeToOneChoiceSendsEveryOtherChoiceWhatTheGradebookPaysIt)
{
    // B came correct with no points of its own: the gradebook pays it the quiz's points per question (2).
    // Setting E's points, then marking A correct, must send B those 2 points, never 0.
    service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s, FakeReply::json(200, "{}"));
    // Built here instead of by makeLiveModel because this test needs one question whose correct
    // answer is set before the model sees it.
    m_model = std::make_unique<TWQuizzingSessionModel>(KeloQuizV1::quiz(), KeloCourse::course(),
        JsonDict::create(), KeloAllUserSettingsV1::allUserSettings(), m_sessionId, nullptr, m_resolver);
    const KeloSessionInfoV2Ptr info = quizSessionInfo(1, 2.0f);
    // Appended in upper case to the list the question already holds. The scores are read below
    // under lower-case b, so the model must match the choice whatever its case.
    info->questionList()->questions().front()->correctAnswerData()->append(u"B"_s);
    m_model->setSessionInfo(info);
    EXPECT_EQ(m_model->adapterForQuestion(question())->scores()->value(u"b"_s).toDouble(), 2.0)
        << "shown as the gradebook pays it";

    m_model->updateQuestionScoresWithAnswer(u"e"_s, 0.5);
    // Each change is answered before the next is made, so the two recorded bodies stand in the
    // order of the clicks.
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    m_model->updateQuestionGradesWithAnswer(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    const QList<RecordedRequest> sent = service().requests(u"POST"_s, restGradePath());
    ASSERT_EQ(sent.size(), 2);
    const QStringList letters { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s };
    // Points for a to e in each request. The first sets e to 0.5 and b already carries its 2; the
    // second adds 2 for a, newly marked correct, and repeats the others.
    const QList<double> expected[2] = { { 0, 2, 0, 0, 0.5 }, { 2, 2, 0, 0, 0.5 } };
    for (int i = 0; i < 2; ++i) {
        const JsonDictPtr body = VantryJSON::loadFromJSON(sent[i].body).toDictionary();
        ASSERT_TRUE(body);
        // The map sorts by key, so the order of entries in the body does not matter. Its keys must
        // then be exactly the five letters: a choice left out would fail the check.
        QMap<QString, double> scores;
        for (const JsonValue &entry : *body->value(u"answerScoring"_s).toList())
            scores.insert(entry.toDictionary()->value(u"answerKey"_s).toString(),
                entry.toDictionary()->value(u"answerScore"_s).toDouble());
        ASSERT_EQ(scores.keys(), letters) << i;
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(scores.value(letters[j]), expected[i][j]) << i << " " << letters[j].toStdString();
    }
}

// A grade whose connection went with it may be stored: it is sent again (the same grade changes nothing
// twice) until the service answers, and never told as failed meanwhile.
TEST_F(QuizzingGradingTest, AGradeLostWithTheConnectionIsSentAgainUntilAnswered)
{
    openSocket();
    // Replies are used in order: the first grade loses its connection without an answer, the
    // second is accepted.
    service().scriptSocket(u"POST"_s, u"questionGradeUpdate/*"_s,
        { FakeSocketReply::dropped(), FakeSocketReply::withStatus(200, "{}") });
    makeLiveModel();
    m_model->updateQuestionGradesWithAnswer(u"b"_s);
    // Both conditions are needed, since a settled count alone would not show that the grade went
    // out a second time. The longer limit leaves room for the socket to open again.
    ASSERT_TRUE(waitUntil([&] { return settled() && socketGrades().size() == 2; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(socketGrades().size(), 2);
    EXPECT_TRUE(m_model->isCurrentlySelectedQuestionGraded());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// Over the service's requests (no session socket), a grade no try of which was answered is let go by the
// request layer: the model tells it as not confirmed and does not send it again (it would go outside the
// order of the question's changes, for as long as the program runs).
TEST_F(QuizzingGradingTest, AGradeOverRestNeverAnsweredIsToldAsNotConfirmedAndNotSentAgain)
{
    // The pauses between tries become zero-length timers, so the tries follow one another through
    // the event loop without real waiting.
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    // The pause is shared by the whole program, so the guard puts it back even when a failed
    // assertion leaves the test early.
    const auto restore = qScopeGuard([] { OutcomeRules::setPause({}); });
    // An HTML page from a gateway is not the service's own answer, so whether the grade was stored
    // stays unknown and the request layer tries again.
    service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s,
        FakeReply::json(504, "<html>Gateway Time-out</html>", u"text/html"_s));
    makeLiveModel();
    m_model->updateQuestionGradesWithAnswer(u"b"_s);
    ASSERT_TRUE(waitUntil([&] { return settled() && !m_alerts.alerts().isEmpty(); })) << "not told";
    // Waiting until no change is in flight makes the number of requests final before it is
    // compared with the allowed number of tries.
    ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; })) << "still sending";
    EXPECT_EQ(service().requests(u"POST"_s, restGradePath()).size(), OutcomeRules::kChangeTries);
    // One alert for the whole run of tries, not one for each.
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText, QString::fromLatin1(kGradeNotConfirmedMessage));
}
