// The whole loop on one machine: the client signs in to the local service, opens a polling
// session's socket, starts a question, and the simulated station's votes travel through the real
// gateway to the service and come back as answer pushes; what was stored survives a restart.

#include "../gateway/GatewayTestSupport.h"
#include "FakeService.h"
#include "TestsDir.h"
#include "core/RecordConventions.h"
#include "core/VantryJSON.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSessionSocketDelegate.h"
#include "realtime/FacilitatorSocketApi.h"
#include "realtime/StringSocket.h"
#include "records/KeloAnswerUpdate.h"
#include "records/KeloCreateQuizzingSessionResponseV1.h"
#include "records/KeloLoginResponseV1.h"
#include "records/KeloQuestionV5.h"
#include "records/KeloScoreSettings.h"
#include "records/KeloSessionInfoV2.h"
#include "records/PastSessionListV3.h"
#include "records/QuestionGradeUpdateRequest.h"
#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/FacilitatorUncredentialedRestApi.h"
#include "service/KeloProgressDownloadService.h"
#include "service/QuestionHistory.h"
#include "service/RestRequestService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>

using namespace gatewaytest;
using namespace Qt::Literals::StringLiterals;

namespace {

// The shared limit in chrono form, for waitUntil() and the deadline in start(); stop() turns it
// back into whole milliseconds.
constexpr auto kWait = std::chrono::milliseconds(kWaitMs);
// Below 256, so the loop index fits in one byte and gives every vote of the restart test a clicker
// id of its own.
constexpr int kVotes = 200;

// localservice/local_service.py on a free loopback port over a database file, stopped with SIGTERM,
// as the launcher stops it. Its output is the test's own.
class LocalServiceProcess {
public:
    // classRate: answers per second of the simulated class (0: none).
    explicit LocalServiceProcess(const QString &database, int classRate = 0)
        : m_database(database)
        , m_classRate(classRate)
    {
    }
    // A failed ASSERT returns from the test early, so the child process is ended here rather than
    // by the test body.
    ~LocalServiceProcess() { stop(); }

    // Port 0 lets the system pick a free port, which the script reports through the port file; the
    // appearance of that file is the sign that the service is up. May be called again after stop()
    // on the same database. False when the script cannot be run, exits early, takes longer than
    // kWait or leaves no usable port number.
    bool start()
    {
        const QString portFile = m_database + QStringLiteral(".port");
        // On a second start the file of the first run would still be there: the wait below would
        // end at once and the old port would be read.
        QFile::remove(portFile);
        m_process.forwardOutput();
        if (!m_process.start(QStringLiteral("/usr/bin/python3"),
                { testsPath(QStringLiteral("../localservice/local_service.py")), QStringLiteral("--port"),
                    QStringLiteral("0"), QStringLiteral("--db"), m_database, QStringLiteral("--class-rate"),
                    QString::number(m_classRate), QStringLiteral("--port-file"), portFile }))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (!QFile::exists(portFile)) {
            // Watching the process as well as the clock makes a script that dies at startup fail
            // at once instead of after the whole wait.
            if (std::chrono::steady_clock::now() > deadline || !m_process.isRunning())
                return false;
            QThread::msleep(20);
        }
        QFile file(portFile);
        // toInt() gives 0 for text that is not a number, so an unreadable file and a bad one end
        // in the same failure below.
        m_port = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
        return m_port > 0;
    }

    // Does nothing when the process is not running, so the destructor may follow an explicit call.
    // The wait for the exit matters to a restart: the next process opens the same database file.
    void stop()
    {
        if (m_process.isRunning()) {
            m_process.terminate();
            m_process.waitForExit(int(kWait.count()));
        }
    }

    // Ends in a slash, since callers append paths to it directly. Built from the current port, so
    // a URL taken before a restart may point to a port no longer in use.
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    // Host and port without a scheme, the form in which API_sessionStart() is given the server
    // here.
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    // Also names the port file: service.db gives service.db.port beside it, so two services on
    // different databases do not read each other's port.
    QString m_database;
    int m_classRate = 0;
    SpawnedProcess m_process;
    // 0 until start() has read a port; the URLs above mean nothing before that.
    int m_port = 0;
};

// Collects what the session socket pushes so that a test can wait for totals and then check them.
// The socket gets it as a plain pointer while it lives on the test's stack, so it has to be
// detached before it goes, which endSessionAndClose() does.
class AnswerRecorder : public FacilitatorSessionSocketDelegate {
public:
    // One push may carry several answers. Each adds an entry to questionIds, so that list's size
    // counts answers, not pushes. The count is kept as a maximum: updates with counts 3, 5, 4
    // leave 5.
    void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) override
    {
        for (const KeloAnswerUpdatePtr &answer : answers) {
            questionIds.push_back(answer->questionId());
            highestCount = std::max(highestCount, answer->count());
            last = answer;
        }
    }
    // A running sum over the events, with no check for a participant who is announced twice; a
    // test that expects an exact number would notice a repeat.
    void sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &participants) override
    {
        joins += participants.size();
    }

    // Kept optional so that an answer without a question id is recorded too and then fails the
    // comparison with the expected id.
    std::vector<std::optional<VantryID>> questionIds;
    int64_t highestCount = 0;
    // Null until the first answer arrives, so tests check it before reading it.
    KeloAnswerUpdatePtr last;
    qsizetype joins = 0;
};

// Waits on the event loop for one completion and returns what it received.
template <typename Result> Result await(const std::function<void(std::function<void(Result)>)> &start)
{
    // Empty means that the completion has not run yet, which a default Result could not be told
    // from. It is declared before the call starts, so a completion that runs at once inside
    // start() is caught as well.
    std::optional<Result> result;
    start([&result](Result value) { result = std::move(value); });
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a timeout the failure is recorded and the caller goes on with a default Result: a null
    // pointer beside a default error. Callers therefore check the pointer as well as the error.
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, kWait));
    return result.value_or(Result {});
}

using Reply = std::pair<RestResult, VantryError>;

// Gives each test a fresh database and a running service. The helpers build on one another:
// signIn() sets the user id and the credentials that firstCourseId() and openSessionSocket() use,
// so it comes first. Helpers that return values record failures with EXPECT and hand back
// something empty, which the test then stops on with ASSERT.
class LocalServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The gateway is driven through free functions and not through an object of this fixture,
        // so its state would carry over between tests; it is reset both before and after.
        resetGateway();
        // The database and the port file lie in this directory, so without it there is no point in
        // starting the service.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_service.start());
    }
    void TearDown() override { resetGateway(); }

    // Signs in with the seeded account, as the sign-in window does.
    std::shared_ptr<RestRequestService> signIn() { return signIn(m_service); }
    // Besides returning the request service it replaces m_userId and m_credentials, so these
    // belong to the service signed in to last. Null when the reply lacks the user id or the key;
    // callers must check before building an API on it.
    std::shared_ptr<RestRequestService> signIn(const LocalServiceProcess &service)
    {
        FacilitatorUncredentialedRestApi open(
            service.baseUrl(), service.baseUrl(), service.baseUrl() + QStringLiteral("kelo/lti/"));
        using Login = std::pair<KeloLoginResponseV1Ptr, VantryError>;
        const Login login = await<Login>([&](auto done) {
            open.loginWithEmail(QStringLiteral("instructor@kelo.local"), QStringLiteral("kelo-local"),
                [done](const KeloLoginResponseV1Ptr &r, const VantryError &e) {
                    done({ r, e });
                });
        });
        EXPECT_FALSE(login.second) << login.second.message().value_or(QString()).toStdString();
        if (!login.first || !login.first->userid() || !login.first->seckey())
            return nullptr;
        // Set before the credentials are built from it, and later used to ask for the user's
        // courses.
        m_userId = *login.first->userid();
        // The credentials file is put in the test's temporary directory, so it goes away with the
        // test.
        auto storage = std::make_shared<CredentialStorageService>(
            m_dir.filePath(QStringLiteral("credentials.plist")), service.baseUrl());
        m_credentials = std::make_shared<CredentialsService>(
            VantryCredentials::vantryCredentialsWithUserID(m_userId, *login.first->seckey()), storage);
        // The one local service stands behind all three base URLs.
        return std::make_shared<RestRequestService>(
            service.baseUrl(), service.baseUrl(), service.baseUrl(), m_credentials);
    }

    // The first course of the seed, as the dashboard lists it.
    VantryID firstCourseId(FacilitatorCredentialedRestApi &api)
    {
        // A default VantryID stands for failure: no reply, no list, an empty list or a course
        // without an id. Tests compare the result with VantryID() before going on.
        const Reply courses = await<Reply>([&](auto done) {
            api.allCoursesCreatedWithUserID(m_userId, [done](const RestResult &r, const VantryError &e) {
                done({ r, e });
            });
        });
        EXPECT_FALSE(courses.second);
        const JsonDictPtr reply = courses.first.dictionary();
        // The reply may be null and the key may be missing; both end as a null list, which the
        // next check handles together with an empty one.
        const JsonListPtr list = reply ? reply->value(QStringLiteral("courses")).toList() : nullptr;
        if (!list || list->size() == 0)
            return VantryID();
        const JsonDictPtr course = list->values().front().toDictionary();
        return RecordConventions::readIdentifier(course->value(QStringLiteral("id"))).value_or(VantryID());
    }

    // A polling session's socket, open, its events going to the recorder.
    std::shared_ptr<FacilitatorSessionSocket> openSessionSocket(const LocalServiceProcess &service,
        const VantryID &courseId, const VantryID &sessionId, AnswerRecorder &recorder)
    {
        // The opening URL names the course and the session, the reconnecting one the session
        // alone.
        auto socket = std::make_shared<FacilitatorSessionSocket>(
            StringSocket::openPollingUrlForBaseUrl(service.baseUrl(), courseId, sessionId),
            StringSocket::reconnectPollingUrlForBaseUrl(service.baseUrl(), sessionId), m_credentials,
            sessionId);
        // Set before connecting so that events which follow the opening at once, such as
        // participants joining, reach the recorder.
        socket->setDelegate(&recorder);
        socket->connect();
        // This only records a failure, since the function has to return a value; callers assert
        // the open state again to stop the test.
        EXPECT_TRUE(waitUntil([&] { return socket->state() == VantrySocketState::Open; }, kWait));
        return socket;
    }

    // A question of the type begun over the session's socket, as the poll window begins one; nothing when
    // the service refused it.
    static KeloQuestionV5Ptr beginQuestion(FacilitatorSocketApi &socketApi, uint16_t type)
    {
        const Reply begun = await<Reply>([&](auto done) {
            socketApi.beginQuestionWithType(type, 0, 0, [done](const RestResult &r, const VantryError &e) {
                done({ r, e });
            });
        });
        EXPECT_FALSE(begun.second) << begun.second.message().value_or(QString()).toStdString();
        // The error decides, not the body: a refused question is not parsed, and callers see null.
        return begun.second ? nullptr : KeloQuestionV5::questionFromDictionary(begun.first.json());
    }

    // Ends the session over its socket and closes the socket.
    static void endSessionAndClose(FacilitatorSocketApi &socketApi, FacilitatorSessionSocket &socket)
    {
        const Reply ended = await<Reply>([&](auto done) {
            socketApi.endSessionWithHandler([done](const RestResult &r, const VantryError &e) {
                done({ r, e });
            });
        });
        EXPECT_FALSE(ended.second);
        // The recorder is a local of the test, so the socket must let go of it before the test
        // returns. The events of the closing below are not recorded.
        socket.setDelegate(nullptr);
        socket.disconnect();
        // The closing handshake ends on this thread's events; a service stopped before it is over
        // waits for the connection (a minute) before it ends.
        EXPECT_TRUE(waitUntil([&] { return socket.state() == VantrySocketState::Closed; }, kWait));
    }

    // The questions of a session as the history reads them back.
    static std::vector<KeloQuestionV5Ptr> sessionQuestions(
        FacilitatorCredentialedRestApi &api, const VantryID &sessionId)
    {
        using Info = std::pair<KeloSessionInfoV2Ptr, VantryError>;
        // A missing reply or question list comes back as an empty vector, so callers assert the
        // size before they use front().
        const Info info = await<Info>([&](auto done) {
            api.sessionInfoWithSessionId(
                sessionId, [done](const KeloSessionInfoV2Ptr &r, const VantryError &e) {
                    done({ r, e });
                });
        });
        EXPECT_FALSE(info.second);
        if (!info.first || !info.first->questionList())
            return {};
        return info.first->questionList()->questions();
    }

    // Declared before m_service because that member's initializer takes its path from here.
    // Members are destroyed in reverse order, so the service process has stopped before its
    // directory is removed.
    QTemporaryDir m_dir;
    LocalServiceProcess m_service { m_dir.filePath(QStringLiteral("service.db")) };
    VantryID m_userId;
    // Empty until signIn(); the session sockets and the socket API share it.
    std::shared_ptr<CredentialsService> m_credentials;
};

// Each vote comes from a clicker of its own, so one number runs through the whole test: 200 votes
// give 200 recorded answers, a highest count of 200, 200 joins and, after the restart, stored
// bucket counts that add up to 200.
TEST_F(LocalServiceTest, StationVotesBecomeAnswerPushesAndOutliveARestart)
{
    const auto requests = signIn();
    ASSERT_TRUE(requests);
    FacilitatorCredentialedRestApi api(requests);
    const VantryID courseId = firstCourseId(api);
    ASSERT_NE(courseId, VantryID());

    // The client picks the session id itself; no request creates the session before the socket is
    // opened with it.
    const VantryID sessionId = VantryID::randomVantryID();
    AnswerRecorder recorder;
    const auto socket = openSessionSocket(m_service, courseId, sessionId, recorder);
    ASSERT_EQ(socket->state(), VantrySocketState::Open);
    auto socketApi = std::make_shared<FacilitatorSocketApi>(m_credentials, socket, requests);

    const KeloQuestionV5Ptr question = beginQuestion(*socketApi, kQuestionTypeMulti);
    ASSERT_TRUE(question && question->identifier());
    // The service assigns this id. The question therefore has to begin there before the gateway
    // can be told which question to post the votes under.
    const VantryID questionId = *question->identifier();

    // The station plugged in, the session and the question started as the poll window does.
    movira_control_plug();
    ASSERT_TRUE(API_isGatewayConnected());
    const std::string session = sessionId.description().toStdString();
    const std::string courseText = courseId.description().toStdString();
    // The gateway posts to the same service the socket is connected to and under the same session
    // id; that is what makes its votes come back as pushes on this socket.
    ASSERT_EQ(
        API_sessionStart(2, session.c_str(), courseText.c_str(), "AB", m_service.server().c_str(), nullptr),
        1);
    API_pollStart(nullptr, questionId.description().toStdString().c_str(), 1);
    std::vector<MoviraEventData> votes;
    for (int i = 0; i < kVotes; ++i) {
        // The first clickers are the course's students, the others unknown to it.
        const auto remote = remoteId(uint8_t(i >> 8), uint8_t(i & 0xFF), 0x4B);
        // Vote ids run from 1000 to 1199 without a repeat. Even indexes answer b and odd ones a,
        // 100 of each.
        votes.push_back(movira_control_make_vote(uint32_t(1000 + i), remote, i % 2 ? "a" : "b"));
    }
    injectAndDeliver(votes);

    // Waits before the poll is stopped, so the pushes for all votes have come back while the
    // question is still open.
    ASSERT_TRUE(waitUntil([&] { return recorder.questionIds.size() >= size_t(kVotes); }, kWait))
        << recorder.questionIds.size() << " answers arrived";
    API_pollStop();
    // The wait above is satisfied by 200 or more; this catches an answer pushed twice.
    EXPECT_EQ(recorder.questionIds.size(), size_t(kVotes));
    for (const auto &id : recorder.questionIds)
        EXPECT_EQ(id, questionId);
    // The count grows to the number of votes because no clicker votes twice here.
    EXPECT_EQ(recorder.highestCount, kVotes);
    EXPECT_EQ(recorder.joins, kVotes);

    using Ended = std::pair<VantryResponsePtr, VantryError>;
    // The question is ended before its session, and the service's session before the gateway's
    // own.
    const Ended endedQuestion = await<Ended>([&](auto done) {
        socketApi->endQuestion(question, [done](const VantryResponsePtr &r, const VantryError &e) {
            done({ r, e });
        });
    });
    EXPECT_FALSE(endedQuestion.second);
    endSessionAndClose(*socketApi, *socket);
    API_sessionStop();

    // The same object starts again on the same database file, so what is read from here on comes
    // from the disk. The port may differ, which is why a new sign-in and a new API object follow
    // instead of the old ones.
    m_service.stop();
    ASSERT_TRUE(m_service.start());
    const auto again = signIn();
    ASSERT_TRUE(again);
    FacilitatorCredentialedRestApi restarted(again);

    using History = std::pair<PastSessionListV3Ptr, VantryError>;
    const History history = await<History>([&](auto done) {
        restarted.sessionHistoryWithCourseId(
            courseId, [done](const PastSessionListV3Ptr &r, const VantryError &e) {
                done({ r, e });
            });
    });
    ASSERT_FALSE(history.second);
    // The course had no other session in this database; the check also guards front() below.
    ASSERT_EQ(history.first->sessions().size(), 1u);
    EXPECT_EQ(history.first->sessions().front()->identifier(), sessionId);
    // The end date is there because the session was ended over its socket before the restart.
    EXPECT_TRUE(history.first->sessions().front()->endDate());

    const auto questions = sessionQuestions(restarted, sessionId);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions.front()->identifier(), questionId);
    int64_t stored = 0;
    // The votes are spread over the buckets, 100 for each of the two answers given, so the total
    // is summed and not read from one bucket.
    for (const auto &[key, bucket] : questions.front()->questionAnswerBuckets()->entries())
        stored += bucket.toDictionary()->value(QStringLiteral("countValue")).toInt64();
    EXPECT_EQ(stored, kVotes);

    // The exports the application's history panel and results windows download are real files.
    using Formats = std::pair<std::vector<KeloProgressDownloadPtr>, VantryError>;
    const Formats formats = await<Formats>([&](auto done) {
        restarted.supportedExportFormatsWithHandler(
            [done](const std::vector<KeloProgressDownloadPtr> &f, const VantryError &e) {
                done({ f, e });
            });
    });
    ASSERT_FALSE(formats.second);
    KeloProgressDownloadService download(again);
    int exported = 0;
    for (const KeloProgressDownloadPtr &format : formats.first) {
        SCOPED_TRACE(format->format().toStdString());
        const Reply file = await<Reply>([&](auto done) {
            const auto completion = [done](const RestResult &r, const VantryError &e) { done({ r, e }); };
            // Gradebook formats are asked for by session and date, the others by course with a
            // list of sessions; the category decides which request fits.
            if (format->category() == QStringLiteral("gradebooks"))
                download.exportGradebookWithSessionId(
                    sessionId.description(), VantryDate::now(), format->extension(), nullptr, completion);
            else
                download.exportWithCourseId(courseId.description(), { sessionId.description() },
                    format->format(), format->extension(), nullptr, completion);
        });
        ASSERT_FALSE(file.second) << file.second.message().value_or(QString()).toStdString();
        const QByteArray bytes = file.first.data();
        // Checks the content and not just the absence of an error: JSON has to parse to a
        // dictionary, and the other formats have to begin with one of the two known column
        // headings.
        if (format->extension() == QStringLiteral("json"))
            EXPECT_TRUE(VantryJSON::loadFromJSON(bytes).toDictionary()) << bytes.left(200).toStdString();
        else
            EXPECT_TRUE(bytes.startsWith("Last name") || bytes.startsWith("Student id"))
                << bytes.left(200).toStdString();
        ++exported;
    }
    // An empty list of formats would pass the loop without checking anything.
    EXPECT_GE(exported, 3);
}

// Here no gateway takes part: the answers come from the service's own simulated class. Since it
// keeps answering on its own clock, the test waits for minimums and compares numbers within one
// push, not across pushes.
TEST_F(LocalServiceTest, TheClassAnswersATargetQuestionWithPointsAsTheClientReadsThem)
{
    // A second service with its own database, 40 answers a second. The fixture's service runs
    // beside it with no class, so the sign-in has to name this one.
    LocalServiceProcess classroom(m_dir.filePath(QStringLiteral("classroom.db")), 40);
    ASSERT_TRUE(classroom.start());
    const auto requests = signIn(classroom);
    ASSERT_TRUE(requests);
    FacilitatorCredentialedRestApi api(requests);
    const VantryID courseId = firstCourseId(api);
    ASSERT_NE(courseId, VantryID());

    const VantryID sessionId = VantryID::randomVantryID();
    AnswerRecorder recorder;
    const auto socket = openSessionSocket(classroom, courseId, sessionId, recorder);
    ASSERT_EQ(socket->state(), VantrySocketState::Open);
    // The class has to be present before the question begins, so that there is someone to answer
    // it.
    ASSERT_TRUE(waitUntil([&] { return recorder.joins >= 6; }, kWait)) << "the class arrives";
    auto socketApi = std::make_shared<FacilitatorSocketApi>(m_credentials, socket, requests);
    const KeloQuestionV5Ptr question = beginQuestion(*socketApi, kQuestionTypeTarget);
    ASSERT_TRUE(question && question->identifier());
    ASSERT_TRUE(waitUntil([&] { return recorder.highestCount >= 5; }, kWait)) << "the class answers";

    // What the session model turns each target update into: every answer so far, each with its point.
    ASSERT_TRUE(recorder.last && recorder.last->targetGradedAnswers());
    // Taken from the last push, which carries the whole list of answers so far and not just the
    // new one. That is why the size can be compared with the count of the same update.
    std::vector<TargetGradedAnswerV1Ptr> graded;
    for (const JsonValue &answer : *recorder.last->targetGradedAnswers())
        graded.push_back(TargetGradedAnswerV1::gradedAnswerFromDictionary(answer));
    EXPECT_EQ(int64_t(graded.size()), recorder.last->count());
    for (const TargetGradedAnswerV1Ptr &answer : graded) {
        EXPECT_TRUE(answer->userId());
        EXPECT_FALSE(answer->answerGraded()) << "no region yet";
        ASSERT_EQ(answer->answerLocations().size(), 1u);
        const TargetGradedAnswerPointV1Ptr &point = answer->answerLocations().front();
        // Both coordinates lie between 0 and 1, the ends included.
        EXPECT_TRUE(point->x() >= 0.0f && point->x() <= 1.0f && point->y() >= 0.0f && point->y() <= 1.0f);
    }

    endSessionAndClose(*socketApi, *socket);

    // The past session reads back with the same answers.
    const auto questions = sessionQuestions(api, sessionId);
    ASSERT_EQ(questions.size(), 1u);
    ASSERT_TRUE(questions.front()->targetData());
    // At least as many, not equally many: the class may have answered again between the push
    // examined above and the end of the session.
    EXPECT_GE(questions.front()->targetData()->gradedAnswers().size(), graded.size());
    EXPECT_TRUE(questions.front()->targetData()->correctLocations().empty());
}

// Ending a quiz takes two requests, and the history shows the session as ended after the second
// alone. The test reads the history before, between and after them.
TEST_F(LocalServiceTest, QuizEndedAsTheQuizWindowEndsItIsListedAsEnded)
{
    const auto requests = signIn();
    ASSERT_TRUE(requests);
    FacilitatorCredentialedRestApi api(requests);
    const VantryID courseId = firstCourseId(api);
    ASSERT_NE(courseId, VantryID());

    KeloQuizV1Ptr quiz = KeloQuizV1::quiz();
    quiz->setName(QStringLiteral("Quiz 1"));
    quiz->setCourseId(courseId);
    quiz->setNumberOfQuestions(3);
    using Created = std::pair<KeloCreateQuizzingSessionResponseV1Ptr, VantryError>;
    const Created created = await<Created>([&](auto done) {
        api.createQuizzingSessionWithQuiz(
            quiz, [done](const KeloCreateQuizzingSessionResponseV1Ptr &r, const VantryError &e) {
                done({ r, e });
            });
    });
    ASSERT_FALSE(created.second) << created.second.message().value_or(QString()).toStdString();
    ASSERT_TRUE(created.first && created.first->identifier());
    // Unlike a polling session, whose id the client makes up, a quiz session gets its id from the
    // service's reply.
    const VantryID sessionId = *created.first->identifier();

    // Asks the service anew on each call, so it shows the state after the latest request. A
    // session missing from the list gives false too, but is recorded as a failure, so it cannot
    // pass for one in progress.
    const auto sessionEnded = [&] {
        using History = std::pair<PastSessionListV3Ptr, VantryError>;
        const History history = await<History>([&](auto done) {
            api.sessionHistoryWithCourseId(
                courseId, [done](const PastSessionListV3Ptr &r, const VantryError &e) {
                    done({ r, e });
                });
        });
        EXPECT_FALSE(history.second);
        const PastSessionV3Ptr listed
            = history.first ? history.first->sessionFromSessionListWithSessionId(sessionId) : nullptr;
        EXPECT_TRUE(listed);
        return listed && listed->endDate().has_value();
    };
    EXPECT_FALSE(sessionEnded()) << "in progress";

    // End Quiz: the quiz's end, then the session's, as the requests the application sends.
    const Reply quizEnd = await<Reply>([&](auto done) {
        api.endQuizWithSessionId(sessionId, [done](const RestResult &r, const VantryError &e) {
            done({ r, e });
        });
    });
    ASSERT_FALSE(quizEnd.second) << quizEnd.second.message().value_or(QString()).toStdString();
    EXPECT_FALSE(sessionEnded()) << "the quiz ended, its session not yet";
    const Reply sessionEnd = await<Reply>([&](auto done) {
        api.endSessionWithSessionId(sessionId, [done](const RestResult &r, const VantryError &e) {
            done({ r, e });
        });
    });
    ASSERT_FALSE(sessionEnd.second) << sessionEnd.second.message().value_or(QString()).toStdString();
    EXPECT_TRUE(sessionEnded());
}

// Follows three questions through two changes of the settings: one graded with the default points,
// one with points set by hand, one not graded at all. The stored points and the gradebook totals
// are checked separately, because the third question shows up in the totals alone.
TEST_F(LocalServiceTest, NewScoreSettingsReachTheQuestionsGradedWithTheDefaultsAsTheClientAsks)
{
    const auto requests = signIn();
    ASSERT_TRUE(requests);
    FacilitatorCredentialedRestApi api(requests);
    // The seeded past poll of the third course: three questions, B correct, every student answered each.
    const Reply courses = await<Reply>([&](auto done) {
        api.allCoursesCreatedWithUserID(m_userId, [done](const RestResult &r, const VantryError &e) {
            done({ r, e });
        });
    });
    ASSERT_FALSE(courses.second);
    // Stays at the default when no course carries the code, which the check after the loop
    // catches.
    VantryID courseId;
    const JsonDictPtr reply = courses.first.dictionary();
    ASSERT_TRUE(reply && reply->value(QStringLiteral("courses")).toList());
    const JsonListPtr list = reply->value(QStringLiteral("courses")).toList();
    for (const JsonValue &course : *list)
        if (course.toDictionary()->value(QStringLiteral("courseId")).toString() == QStringLiteral("BIO-110"))
            courseId = RecordConventions::readIdentifier(course.toDictionary()->value(QStringLiteral("id")))
                           .value_or(VantryID());
    ASSERT_NE(courseId, VantryID());
    using History = std::pair<PastSessionListV3Ptr, VantryError>;
    const History history = await<History>([&](auto done) {
        api.sessionHistoryWithCourseId(courseId, [done](const PastSessionListV3Ptr &r, const VantryError &e) {
            done({ r, e });
        });
    });
    ASSERT_FALSE(history.second);
    std::optional<VantryID> pollId;
    // With several sessions of this type the last one listed would win.
    for (const PastSessionV3Ptr &session : history.first->sessions())
        if (session->type() == 2)
            pollId = session->identifier();
    ASSERT_TRUE(pollId);

    using Questions = std::pair<QuestionHistoryPtr, VantryError>;
    // Question number to {answer key: points} as the history gives them back.
    const auto storedPoints = [&] {
        // Reads the history afresh on each call. A question without stored scoring gets no entry
        // in the map, and keys are put in upper case so that they compare with A to D.
        const Questions questions = await<Questions>([&](auto done) {
            api.questionHistoryWithSessionID(
                *pollId, [done](const QuestionHistoryPtr &h, const VantryError &e) {
                    done({ h, e });
                });
        });
        EXPECT_FALSE(questions.second);
        std::map<uint64_t, std::map<QString, double>> points;
        for (const KeloQuestionV5Ptr &question :
            questions.first ? questions.first->values() : QList<KeloQuestionV5Ptr>())
            if (const AnswerScoringListPtr scoring = question->answerScoring())
                for (const AnswerScoringPtr &entry : *scoring)
                    points[question->questionNumber()][entry->answerKey().toUpper()]
                        = entry->answerScore().toDouble();
        return points;
    };
    // Fits a request that takes a plain completion handler into await(), so that it has been
    // answered before the next step reads the results.
    const auto send = [&](const std::function<void(const RestCompletionHandler &)> &request) {
        const Reply reply = await<Reply>([&](auto done) {
            request([done](const RestResult &r, const VantryError &e) { done({ r, e }); });
        });
        EXPECT_FALSE(reply.second) << reply.second.message().value_or(QString()).toStdString();
    };
    // The answers window grades with every answer's points: the first question at the session's defaults (1
    // for responding, 1 more when correct), the second with B's points set by hand.
    const Questions before = await<Questions>([&](auto done) {
        api.questionHistoryWithSessionID(*pollId, [done](const QuestionHistoryPtr &h, const VantryError &e) {
            done({ h, e });
        });
    });
    ASSERT_TRUE(before.first);
    // Keyed by number so that the test does not depend on the order in which the history lists the
    // questions.
    std::map<uint64_t, KeloQuestionV5Ptr> byNumber;
    for (const KeloQuestionV5Ptr &question : before.first->values())
        byNumber[question->questionNumber()] = question;
    // Makes sure there are three entries before the lookups below: operator[] on a missing number
    // would insert a null pointer, which grade() would then dereference.
    ASSERT_EQ(byNumber.size(), 3u);
    // B is the correct answer and A, C and D get 1 point; pointsForB alone decides whether the
    // question looks graded by the defaults.
    const auto grade = [&](uint64_t number, double pointsForB) {
        auto request
            = std::make_shared<QuestionGradeUpdateRequest>(JsonList::create({ JsonValue("B") }), false,
                JsonDict::create({ { QStringLiteral("A"), 1 }, { QStringLiteral("B"), pointsForB },
                    { QStringLiteral("C"), 1 }, { QStringLiteral("D"), 1 } }));
        send([&](const RestCompletionHandler &done) {
            api.gradeQuestion(request, *byNumber[number]->identifier(), *pollId, done);
        });
    };
    // 1 for responding and 1 for being correct make 2, exactly what the defaults give.
    grade(1, 2);
    // 5 is not what the defaults give for B, which marks these points as set by hand. The third
    // question is left ungraded on purpose.
    grade(2, 5);

    // The gradebook's total of each student, by student id, against the points the store holds.
    KeloProgressDownloadService download(requests);
    const auto gradebook = [&] {
        const Reply file = await<Reply>([&](auto done) {
            download.exportGradebookWithSessionId(pollId->description(), VantryDate::now(),
                QStringLiteral("csv"), nullptr, [done](const RestResult &r, const VantryError &e) {
                    done({ r, e });
                });
        });
        EXPECT_FALSE(file.second);
        std::map<QString, double> totals;
        // QTextStream works on this array through a pointer, so it is a named local that outlives
        // the stream.
        QByteArray bytes = file.first.data();
        QTextStream lines(&bytes);
        // Skips the heading line.
        lines.readLine();
        while (!lines.atEnd()) {
            const QStringList cells = lines.readLine().split(QLatin1Char(','));
            // The fourth cell is the student id and the sixth the total. Shorter lines are passed
            // over. The split is on bare commas, so a comma inside a cell would shift the columns.
            if (cells.size() >= 6)
                totals[cells[3]] = cells[5].toDouble();
        }
        return totals;
    };
    // Taken after the grading and before the settings change, so the later difference comes from
    // the settings alone.
    const std::map<QString, double> atDefaults = gradebook();

    // Responding stays at 1, so with correct at 3 an answer B is worth 4 under the new defaults
    // and any other answer 1.
    const auto save = [&](double correct, bool updateExistingScores) {
        KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();
        settings->setPointsCorrectResponse(correct);
        settings->setPointsResponding(1.0);
        send([&](const RestCompletionHandler &done) {
            api.updateSessionScoreSettingsWithSessionId(*pollId, settings, updateExistingScores, done);
        });
    };
    using Points = std::map<QString, double>;
    // No to the question about hand-adjusted points: the defaults move, the hand-set points stay.
    save(3, false);
    auto points = storedPoints();
    // The first question held the old defaults, so it moves with them: B goes from 2 to 1 + 3 = 4,
    // while the others keep the 1 for responding.
    EXPECT_EQ(points[1], (Points { { u"A"_s, 1 }, { u"B"_s, 4 }, { u"C"_s, 1 }, { u"D"_s, 1 } }));
    // B keeps its 5, because the update was told to leave existing scores alone.
    EXPECT_EQ(points[2], (Points { { u"A"_s, 1 }, { u"B"_s, 5 }, { u"C"_s, 1 }, { u"D"_s, 1 } }));
    EXPECT_TRUE(points[3].empty()) << "an ungraded-points question is paid by the settings as they stand";
    // In the gradebook, each B on the first and the third question pays 2 more than before (4, not 2).
    const auto answersB = [&](uint64_t number) {
        // Counted from the questions fetched before the grading; the settings change what an
        // answer pays, not how many gave it.
        int64_t count = 0;
        for (const auto &[key, bucket] : byNumber[number]->questionAnswerBuckets()->entries())
            if (bucket.toDictionary()->value(QStringLiteral("bucketLabel")).toString().toUpper() == u"B"_s)
                count += bucket.toDictionary()->value(QStringLiteral("countValue")).toInt64();
        return count;
    };
    const std::map<QString, double> afterNo = gradebook();
    // at() below throws for a student who is not in the earlier gradebook.
    ASSERT_EQ(afterNo.size(), atDefaults.size());
    double gained = 0;
    for (const auto &[student, total] : afterNo)
        gained += total - atDefaults.at(student);
    // If nobody had answered B, the comparison below would be 0 with 0 and prove nothing.
    EXPECT_GT(answersB(1) + answersB(3), 0);
    // With 4 answers B on the first question and 3 on the third, the gain would be 2 * 7 = 14. The
    // second question adds nothing, since its 5 points stood. The points are whole numbers, so
    // comparing doubles exactly works.
    EXPECT_EQ(gained, double(2 * (answersB(1) + answersB(3))));
    // Yes: the hand-set points take the defaults too.
    save(3, true);
    points = storedPoints();
    EXPECT_EQ(points[2], (Points { { u"A"_s, 1 }, { u"B"_s, 4 }, { u"C"_s, 1 }, { u"D"_s, 1 } }));
    // The first question already had these values; saving the same settings again leaves it at 4
    // for B instead of adding to it.
    EXPECT_EQ(points[1], points[2]);
}

} // namespace
