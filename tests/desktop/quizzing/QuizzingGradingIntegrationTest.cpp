// Grading a quiz against the fake service on loopback: over the live session's socket while there is
// one, over REST otherwise; a refused grade keeps the mark as clicked, says so once and logs once.
#include "../../realtime/RealtimeTestSupport.h"
#include "QuizzingFixtures.h"
#include "TelemetryTestSupport.h"

#include "quizzing/model/TWQuizzingSessionModel.h"

#include "core/VantryJSON.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every telemetry console line of one test.
class TelemetryLines {
public:
    TelemetryLines()
    {
        s_count = &m_count;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (s_count && message.contains(u"Fennic network error log:"_s))
                ++*s_count;
        });
    }
    ~TelemetryLines()
    {
        qInstallMessageHandler(m_previous);
        s_count = nullptr;
    }
    int count() const { return m_count; }

private:
    static inline int *s_count = nullptr;
    int m_count = 0;
    QtMessageHandler m_previous = nullptr;
};

class QuizzingGradingTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        auto credentials = VantryCredentials::vantryCredentialsWithUserID(
            VantryID::randomVantryID(), VantryID::randomVantryID());
        service().addUser(credentials->userID().description(), credentials->secKey().description());
        auto storage = std::make_shared<CredentialStorageService>(
            m_dir.filePath(u"keloAccount.credentials.test"_s), service().baseUrl());
        m_credentialsService = std::make_shared<CredentialsService>(credentials, storage);
        m_rest = std::make_shared<FacilitatorCredentialedRestApi>(std::make_shared<RestRequestService>(
            service().baseUrl(), service().url(u"search/"_s), service().url(u"lti/"_s), m_credentialsService));
    }

    void TearDown() override
    {
        m_model.reset();
        m_api.reset();
        if (m_socket)
            m_socket->disconnect();
        m_socket.reset();
        FakeServiceTest::TearDown();
    }

    void openSocket()
    {
        m_socket = std::make_shared<FacilitatorSessionSocket>(service().url(u"vantry/test/socket/open"_s),
            service().url(u"vantry/test/socket/reopen"_s), m_credentialsService, m_sessionId, quickIntervals());
        m_api = std::make_shared<FacilitatorSocketApi>(m_credentialsService, m_socket, nullptr);
        m_socket->connect();
        ASSERT_TRUE(waitUntil([&] { return m_socket->state() == VantrySocketState::Open; }));
    }

    void makeLiveModel()
    {
        m_model = std::make_unique<TWQuizzingSessionModel>(KeloQuizV1::quiz(), KeloCourse::course(), JsonDict::create(),
            KeloAllUserSettingsV1::allUserSettings(), m_sessionId, m_api, m_rest);
        m_model->setSessionInfo(quizSessionInfo(2, 2.0f));
    }

    QString restGradePath() const
    {
        return u"/vantry/v1/question/grade/update/"_s + question()->identifier()->description();
    }
    KeloQuestionV5Ptr question() const { return m_model->sortedQuestions().front(); }

    QList<RecordedSocketMessage> socketGrades()
    {
        QList<RecordedSocketMessage> found;
        for (const RecordedSocketMessage &m : service().socketMessages())
            if (m.resource().value(0) == u"questionGradeUpdate"_s)
                found.append(m);
        return found;
    }

    bool settled() const { return m_model->networkRequestCount() == 0; }

    QTemporaryDir m_dir;
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    std::shared_ptr<CredentialsService> m_credentialsService;
    std::shared_ptr<FacilitatorCredentialedRestApi> m_rest;
    std::shared_ptr<FacilitatorSessionSocket> m_socket;
    std::shared_ptr<FacilitatorSocketApi> m_api;
    VantryID m_sessionId = VantryID::randomVantryID();
    std::unique_ptr<TWQuizzingSessionModel> m_model;
};

} // namespace

TEST_F(QuizzingGradingTest, GradeGoesOverTheSocketWhileThereIsOneAndOverRestOnceItIsGone)
{
    openSocket();
    service().scriptSocket(u"POST"_s, u"questionGradeUpdate/*"_s, FakeSocketReply::withStatus(200, "{}"));
    service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s, FakeReply::json(200, "{}"));
    makeLiveModel();
    QObject listener;
    int graphUpdates = 0;
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kQuizzingGraphShouldUpdateNotification), m_model.get(),
        [&](const Notification &) { ++graphUpdates; });

    m_model->updateQuestionGradesWithAnswer(u"b"_s);
    EXPECT_EQ(m_model->networkRequestCount(), 1);
    EXPECT_FALSE(m_model->isAddQuestionButtonEnabled()) << "no edit while a request is in flight";
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    const QList<RecordedSocketMessage> grades = socketGrades();
    ASSERT_EQ(grades.size(), 1);
    EXPECT_EQ(grades[0].method(), u"POST"_s);
    EXPECT_EQ(grades[0].resource().value(1), question()->identifier()->description());
    const JsonDictPtr body = VantryJSON::loadFromJSON(grades[0].body.value_or(QByteArray())).toDictionary();
    ASSERT_TRUE(body);
    EXPECT_EQ(texts(body->value(u"correctAnswerData"_s).toList()), QStringList { u"b"_s });
    EXPECT_TRUE(service().requests(u"POST"_s, restGradePath()).isEmpty());
    EXPECT_EQ(graphUpdates, 1);
    EXPECT_TRUE(m_model->isCurrentlySelectedQuestionGraded());
    EXPECT_FALSE(m_model->isGradedBadgeHidden());

    // The session window dropped its socket API: the model holds it only weakly.
    m_api.reset();
    m_model->updateQuestionScoresWithAnswer(u"b"_s, 3.5f);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(socketGrades().size(), 1);
    const QList<RecordedRequest> rest = service().requests(u"POST"_s, restGradePath());
    ASSERT_EQ(rest.size(), 1);
    EXPECT_TRUE(rest[0].signatureValid());
    const JsonDictPtr restBody = VantryJSON::loadFromJSON(rest[0].body).toDictionary();
    EXPECT_EQ(texts(restBody->value(u"correctAnswerData"_s).toList()), QStringList { u"b"_s });
    EXPECT_EQ(graphUpdates, 2);
    NotificationCenter::defaultCenter().removeObserver(&listener);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(QuizzingGradingTest, RefusedGradeKeepsTheMarkShowsTheMessageAndLogsOnce)
{
    service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s,
        FakeReply::json(500, R"({"error":{"desc":"no"}})"));
    makeLiveModel(); // without a socket: over REST
    TelemetryLines telemetry;

    m_model->updateQuestionGradesWithAnswer(u"c"_s);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    EXPECT_EQ(service().requests(u"POST"_s, restGradePath()).size(), 1);
    EXPECT_EQ(texts(question()->correctAnswerData()), QStringList { u"c"_s }) << "the mark stays as clicked";
    EXPECT_FLOAT_EQ(m_model->adapterForQuestion(question())->scores()->value(u"c"_s).toFloat(), 2.0f);
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCouldNotChangeAnswerMessage));
    EXPECT_EQ(telemetry.count(), 1);
    EXPECT_TRUE(m_model->isAddQuestionButtonEnabled()) << "the count fell again";
}
