// Clicker votes from the simulated station's thread to the service's vote endpoint on
// loopback: the exact message text, batches, the question each vote belongs to, the
// post's attempts and address, and the clicker message callback.

#include "GatewayTestSupport.h"
#include "SessionFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gatewaytest;

namespace {

// A reply held back longer than this counts as none; read by the gateway at its first post.
[[maybe_unused]] const bool kShortPostTimeout = setenv("KELO_GATEWAY_POST_TIMEOUT_MS", "6000", 0) == 0;
// The ceiling of the first pause before a batch is posted again, read likewise: the back-off's bands scaled
// down.
constexpr int kFirstRetryPauseMs = 20;
[[maybe_unused]] const bool kShortRetryPause
    = setenv("KELO_GATEWAY_RETRY_FIRST_MS", std::to_string(kFirstRetryPauseMs).c_str(), 0) == 0;

const movira_remote_id kRemote { { 0x12, 0x34, 0x56, 0x70 } };
constexpr int kQuiz = 100; // in place of a question type: a quiz runs

const char *const kEndpoint = "POST /vantry/v1/clicker/session/process\napplication/json\n";

std::string vote(const std::string &timestamp, const std::string &remote, const std::string &text)
{
    return R"({"eventType":"129","eventTimestamp":")" + timestamp
        + R"(","eventDataMessages":[{"label":"student_vote_string.remote_id","value":")" + remote
        + R"("},{"label":"student_vote_string.vote_string","value":")" + text + R"("}]})";
}

// A clicker's vote numbered n, as the station hands it over.
std::string voteEvent(int n)
{
    return vote(std::to_string(1700000000 + n), "1A2B3C4D", n % 2 == 0 ? "a" : "b");
}

struct Message {
    QJsonObject envelope;
    QJsonArray events;
};

Message parse(const std::string &body)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << body;
    return Message { document.object(), document.object().value("gatewayEvents").toArray() };
}

// The text of a vote (129) or an answer (131): its last label/value pair.
std::string answerText(const QJsonValue &event)
{
    const QJsonArray pairs = event.toObject().value("eventDataMessages").toArray();
    return pairs.last().toObject().value("value").toString().toStdString();
}

class VoteBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGateway();
        movira_control_plug();
    }
    void TearDown() override
    {
        resetGateway();
        // The vote threads and the kept votes' thread end once nothing is left for them: joined here, not
        // left running into the next test or the process's end.
        EXPECT_EQ(MOCK_waitForGatewayThreads(kWaitMs), 1);
    }

    static void startSession(const std::string &server, int sessionType = 2)
    {
        ASSERT_TRUE(API_isGatewayConnected());
        ASSERT_EQ(API_sessionStart(sessionType, "S", "C", "AB", server.c_str(), nullptr), 1);
    }

    // Posts a batch "first" (carried by the receiver's first `attempts` requests), then a
    // batch "second", which must be the very next request: no further attempt came between.
    static void postTwoBatches(const VoteReceiver &receiver, size_t attempts)
    {
        postTwoBatchesTo(receiver, receiver.server(), attempts);
    }
    static void postTwoBatchesTo(const VoteReceiver &receiver, const std::string &server, size_t attempts)
    {
        startSession(server);
        API_pollStart("S", "Q1", 1);
        injectAndDeliver({ movira_control_make_vote(1, kRemote, "first") });
        API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(attempts));
        API_pollStart("S", "Q2", 1);
        injectAndDeliver({ movira_control_make_vote(2, kRemote, "second") });
        API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(attempts + 1));
    }

    // A session whose question took the votes "a" and "b"; the vote thread posts them.
    static void startAndCastTwoVotes(const VoteReceiver &receiver)
    {
        startSession(receiver.server());
        API_pollStart("S", "Q1", 1);
        injectAndDeliver(
            { movira_control_make_vote(1, kRemote, "a"), movira_control_make_vote(2, kRemote, "b") });
        API_pollStop();
    }

    // Makes the vote thread post one vote and stay blocked in that post (the receiver
    // holds its reply) until release(1): what is queued meanwhile leaves in one pass.
    static void holdTheVoteThread(const VoteReceiver &receiver)
    {
        injectAndDeliver({ movira_control_make_vote(1, kRemote, "gate") });
        API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(1));
    }
};

TEST_F(VoteBatchTest, MessageTextIsExactForEachQuestionTypeAndEvent)
{
    const movira_remote_id highRemote { { 0xAB, 0xCD, 0x0F, 0x69 } };
    const std::string longText(200, 'v');
    const std::string envelope2
        = R"({"sessionId": "S", "sessionOther": "C", "sessionType": "2", "authToken": "Q7mTx3RpLk9WcZe", )";
    struct Case {
        const char *name;
        int sessionType;
        int questionType; // -1: no question started
        std::vector<MoviraEventData> events;
        std::string expected;
    };
    const Case cases[] = {
        { "multiple choice", 2, 1, { movira_control_make_vote(1000, kRemote, "A") },
            envelope2 + R"("questionId": "Q", "questionTypeId": "1", "gatewayEvents": [)"
                + vote("1000", "12345670", "A") + "]}" },
        { "no question id", 2, -1, { movira_control_make_vote(1000, kRemote, "A") },
            envelope2 + R"("gatewayEvents": [)" + vote("1000", "12345670", "A") + "]}" },
        { "question type 0 counts as multiple choice", 2, 0, { movira_control_make_vote(5, kRemote, "b") },
            envelope2 + R"("questionId": "Q", "questionTypeId": "1", "gatewayEvents": [)"
                + vote("5", "12345670", "b") + "]}" },
        { "numeric, remote id in upper case", 2, 2,
            { movira_control_make_vote(4294967295u, highRemote, "42") },
            envelope2 + R"("questionId": "Q", "questionTypeId": "2", "gatewayEvents": [)"
                + vote("4294967295", "ABCD0F69", "42") + "]}" },
        { "short answer with quote and backslash", 2, 3,
            { movira_control_make_vote(7, kRemote, "say \"hi\" \\ bye") },
            envelope2 + R"("questionId": "Q", "questionTypeId": "3", "gatewayEvents": [)"
                + vote("7", "12345670", R"(say \"hi\" \\ bye)") + "]}" },
        { "long answer with control characters, UTF-8 and a stray byte", 2, 4,
            { movira_control_make_vote(8, kRemote, "a\nb\tc\x01 \xc3\xa9 \xff") },
            envelope2 + R"("questionId": "Q", "questionTypeId": "4", "gatewayEvents": [)"
                + vote("8", "12345670", R"(a\nb\tc\u0001 é \u00ff)") + "]}" },
        { "target", 2, 5, { movira_control_make_vote(9, kRemote, "x") },
            envelope2 + R"("questionId": "Q", "questionTypeId": "5", "gatewayEvents": [)"
                + vote("9", "12345670", "x") + "]}" },
        { "vote text filling its field without a NUL", 2, 3,
            { movira_control_make_vote(10, kRemote, longText.c_str()) },
            envelope2 + R"("questionId": "Q", "questionTypeId": "3", "gatewayEvents": [)"
                + vote("10", "12345670", std::string(136, 'v')) + "]}" },
        { "student key", 2, 1, { movira_control_make_key(MOVIRA_EVENT_STUDENT_VIRT_KEY, 11, kRemote, 3) },
            envelope2 + R"("questionId": "Q", "questionTypeId": "1", "gatewayEvents": [)"
                + R"({"eventType":"130","eventTimestamp":"11","eventDataMessages":[)"
                + R"({"label":"student_virt_key.remote_id","value":"12345670"},)"
                + R"({"label":"student_virt_key.virt_key","value":"3"}]}]})" },
        { "quiz answer", 3, kQuiz, { movira_control_make_quiz_answer(12, kRemote, 7, 2, "b") },
            R"({"sessionId": "S", "sessionOther": "C", "sessionType": "3", "authToken": "Q7mTx3RpLk9WcZe", )"
            R"("gatewayEvents": [{"eventType":"131","eventTimestamp":"12","eventDataMessages":[)"
            R"({"label":"student_quiz_answer_string.remote_id","value":"12345670"},)"
            R"({"label":"student_quiz_answer_string.quiz_id","value":"7"},)"
            R"({"label":"student_quiz_answer_string.quiz_question_num","value":"2"},)"
            R"({"label":"student_quiz_answer_string.quiz_answer_string","value":"b"}]}]})" },
        { "quiz answer filling its field at the end of the record", 3, kQuiz,
            { movira_control_make_quiz_answer(13, kRemote, 1, 1, longText.c_str()) },
            R"({"sessionId": "S", "sessionOther": "C", "sessionType": "3", "authToken": "Q7mTx3RpLk9WcZe", )"
            R"("gatewayEvents": [{"eventType":"131","eventTimestamp":"13","eventDataMessages":[)"
            R"({"label":"student_quiz_answer_string.remote_id","value":"12345670"},)"
            R"({"label":"student_quiz_answer_string.quiz_id","value":"1"},)"
            R"({"label":"student_quiz_answer_string.quiz_question_num","value":"1"},)"
            R"({"label":"student_quiz_answer_string.quiz_answer_string","value":")"
                + std::string(128, 'v') + R"("}]}]})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetGateway();
        movira_control_plug();
        VoteReceiver receiver;
        startSession(receiver.server(), c.sessionType);
        if (c.questionType == kQuiz)
            API_quizStart("", 5);
        else if (c.questionType >= 0)
            API_pollStart("S", "Q", static_cast<unsigned short>(c.questionType));
        injectAndDeliver(c.events);
        if (c.questionType == kQuiz)
            API_quizStop();
        else
            API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(1));
        EXPECT_EQ(receiver.bodies().at(0), c.expected);
        EXPECT_EQ(receiver.metas().at(0), kEndpoint);
        parse(receiver.bodies().at(0)); // valid JSON, whatever the clicker typed
    }
}

TEST_F(VoteBatchTest, EventsOfOnePassAreJoinedByABareComma)
{
    VoteReceiver receiver("hold");
    startSession(receiver.server());
    API_pollStart("S", "Q", 1);
    holdTheVoteThread(receiver);

    injectAndDeliver({ movira_control_make_vote(20, kRemote, "A"),
        movira_control_make_key(MOVIRA_EVENT_STUDENT_VIRT_KEY, 21, kRemote, 2),
        movira_control_make_vote(22, kRemote, "C") });
    API_pollStop();
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(2));
    EXPECT_EQ(receiver.bodies().at(1),
        R"({"sessionId": "S", "sessionOther": "C", "sessionType": "2", "authToken": "Q7mTx3RpLk9WcZe", )"
        R"("questionId": "Q", "questionTypeId": "1", "gatewayEvents": [)"
            + vote("20", "12345670", "A") + ","
            + R"({"eventType":"130","eventTimestamp":"21","eventDataMessages":[)"
            + R"({"label":"student_virt_key.remote_id","value":"12345670"},)"
            + R"({"label":"student_virt_key.virt_key","value":"2"}]},)" + vote("22", "12345670", "C") + "]}");
}

TEST_F(VoteBatchTest, PassOfMoreThan2000VotesIsSplitIntoMessagesOfAtMost2000)
{
    VoteReceiver receiver("hold");
    startSession(receiver.server());
    API_pollStart("S", "Q", 3);
    holdTheVoteThread(receiver);

    std::vector<MoviraEventData> votes;
    for (int i = 0; i < 4500; ++i)
        votes.push_back(movira_control_make_vote(i, kRemote, ("v" + std::to_string(i)).c_str()));
    injectAndDeliver(votes);
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(4));

    const std::string prefix
        = R"({"sessionId": "S", "sessionOther": "C", "sessionType": "2", "authToken": "Q7mTx3RpLk9WcZe", )"
          R"("questionId": "Q", "questionTypeId": "3", "gatewayEvents": [)";
    const size_t sizes[] = { 2000, 2000, 500 };
    int next = 0;
    for (int m = 0; m < 3; ++m) {
        const std::string body = receiver.bodies().at(1 + m);
        EXPECT_EQ(body.substr(0, prefix.size()), prefix);
        const Message message = parse(body);
        ASSERT_EQ(size_t(message.events.size()), sizes[m]);
        for (const QJsonValue &event : message.events)
            ASSERT_EQ(answerText(event), "v" + std::to_string(next++));
    }
}

// Votes waiting in one pass go out under the question open when each arrived: another question, or the same
// question asked again as another type.
TEST_F(VoteBatchTest, VotesGoOutUnderTheQuestionOpenWhenTheyArrived)
{
    const std::pair<const char *, unsigned short> nextQuestions[] = { { "Q2", 3 }, { "Q1", 3 } };
    for (const auto &[nextId, nextType] : nextQuestions) {
        SCOPED_TRACE(std::string(nextId) + " as type " + std::to_string(nextType));
        TearDown();
        SetUp();
        VoteReceiver receiver("hold");
        startSession(receiver.server());
        API_pollStart("S", "Q1", 1);
        holdTheVoteThread(receiver);

        // Both questions' votes wait for the same pass.
        injectAndDeliver(
            { movira_control_make_vote(30, kRemote, "a1"), movira_control_make_vote(31, kRemote, "a2") });
        API_pollStart("S", nextId, nextType);
        injectAndDeliver({ movira_control_make_vote(32, kRemote, "b1") });
        API_pollStop();
        receiver.release(1);
        ASSERT_TRUE(receiver.waitForBodies(3));

        const Message first = parse(receiver.bodies().at(1));
        EXPECT_EQ(first.envelope.value("questionId").toString(), "Q1");
        EXPECT_EQ(first.envelope.value("questionTypeId").toString(), "1");
        ASSERT_EQ(first.events.size(), 2);
        EXPECT_EQ(answerText(first.events[0]), "a1");
        EXPECT_EQ(answerText(first.events[1]), "a2");
        const Message second = parse(receiver.bodies().at(2));
        EXPECT_EQ(second.envelope.value("questionId").toString(), nextId);
        EXPECT_EQ(second.envelope.value("questionTypeId").toString(), QString::number(nextType));
        ASSERT_EQ(second.events.size(), 1);
        EXPECT_EQ(answerText(second.events[0]), "b1");
    }
}

TEST_F(VoteBatchTest, BatchIsKeptUntilTheServiceAnswersIt)
{
    struct Case {
        const char *replies;
        size_t attempts; // requests that carry the first batch
    };
    // Every post is one request, posted again only after a pause. A batch the service has not
    // answered (no reply, 5xx, 408, 429) is posted again until it has; a refusal (4xx) drops it at once.
    const Case cases[] = { { "200", 1 }, { "500,200", 2 }, { "500,500,200", 3 }, { "500,500,500,200", 4 },
        { "drop,200", 2 }, { "drop,drop,drop,200", 4 }, { "hold,200", 2 }, { "503,503,503,200", 4 },
        { "503,500,drop,502,200", 5 }, { "404", 1 }, { "409", 1 }, { "400,200", 1 },
        // A request timed out (408) or too many of them (429), by the service or a proxy before it: not
        // answered either, whether or not the reply says when to come back.
        { "408,200", 2 }, { "429,200", 2 }, { "429:after=0,408,drop,200", 4 },
        // A redirect whose own request gets no reply is no reply: the redirect was not the answer.
        { "307:dead,200", 2 }, { "307,drop,200", 3 }, { "308,drop,drop,200", 4 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replies);
        resetGateway();
        movira_control_plug();
        VoteReceiver receiver(c.replies);
        ASSERT_NO_FATAL_FAILURE(postTwoBatches(receiver, c.attempts));

        const auto bodies = receiver.bodies();
        const auto ids = receiver.batchIds();
        for (size_t i = 0; i < c.attempts; ++i) {
            EXPECT_EQ(bodies.at(i), bodies.at(0)) << "request " << i;
            EXPECT_EQ(ids.at(i), ids.at(0)) << "request " << i << ": the same batch, the same identity";
        }
        EXPECT_EQ(answerText(parse(bodies.at(0)).events.at(0)), "first");
        EXPECT_FALSE(ids.at(0).empty());
        EXPECT_EQ(answerText(parse(bodies.at(c.attempts)).events.at(0)), "second");
        EXPECT_NE(ids.at(c.attempts), ids.at(0)) << "another batch, another identity";
        for (size_t i = 0; i < c.attempts; ++i)
            receiver.release(int(i + 1));
    }
}

// The pauses the gateway takes before each post again, as its hook tells them, and whether the votes were
// told delayed as each began.
struct RetryPauses {
    static inline std::mutex mutex;
    static inline std::condition_variable began;
    static inline std::vector<int> taken;
    static inline std::vector<bool> delayed;

    static void take(int milliseconds, bool toldDelayed)
    {
        {
            std::lock_guard lock(mutex);
            taken.push_back(milliseconds);
            delayed.push_back(toldDelayed);
        }
        began.notify_all();
    }
    static std::vector<int> all()
    {
        std::lock_guard lock(mutex);
        return taken;
    }
    static void clear()
    {
        std::lock_guard lock(mutex);
        taken.clear();
        delayed.clear();
    }
    // Until the count-th pause has begun.
    static bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return began.wait_for(
            lock, std::chrono::milliseconds(kWaitMs), [&] { return taken.size() >= count; });
    }
};

// A station that lost the service comes back as every other re-send of the program does: one post each
// time, after a pause whose ceiling doubles and which is drawn at random from the upper half of its
// ceiling, so that the stations of every hall that lost the service together do not come back together.
// The votes are told delayed from the first pause on.
TEST_F(VoteBatchTest, PostsAgainBackOffWithAPauseDrawnUnderADoublingCeiling)
{
    constexpr int kUnanswered = 6;
    RetryPauses::clear();
    MOCK_setRetryPauseHook(&RetryPauses::take);
    VoteReceiver receiver("503,503,drop,503,502,504,200");
    ASSERT_NO_FATAL_FAILURE(postTwoBatches(receiver, kUnanswered + 1));
    MOCK_setRetryPauseHook(nullptr);

    const std::vector<int> pauses = RetryPauses::all();
    ASSERT_EQ(pauses.size(), size_t(kUnanswered)) << "one post after each pause";
    bool drawn = false;
    for (size_t i = 0; i < pauses.size(); ++i) {
        const int ceiling = kFirstRetryPauseMs << i;
        EXPECT_GE(pauses[i], ceiling / 2) << "pause " << i;
        EXPECT_LE(pauses[i], ceiling) << "pause " << i;
        drawn = drawn || pauses[i] != ceiling;
    }
    EXPECT_TRUE(drawn) << "every pause at its ceiling: nothing drawn at random";
    EXPECT_EQ(RetryPauses::delayed, std::vector<bool>(pauses.size(), true))
        << "waiting, but not told delayed";
}

// Tells the pauses to RetryPauses for as long as it stands.
struct PauseHook {
    PauseHook() { MOCK_setRetryPauseHook(&RetryPauses::take); }
    ~PauseHook() { MOCK_setRetryPauseHook(nullptr); }
    PauseHook(const PauseHook &) = delete;
    PauseHook &operator=(const PauseHook &) = delete;
};

// A service that says when to come back (Retry-After, in seconds or as a date) is not asked again sooner,
// nor waited for past the back-off's cap; a date gone by, or a value that says nothing, leaves the pause
// drawn. The pauses that last are cut by a question's stop.
TEST_F(VoteBatchTest, PostsAgainAfterTheWaitTheServiceAsksForUpToTheCap)
{
    struct Case {
        const char *reply;
        int least; // of the pause
        int most;
    };
    const int cap = int(std::chrono::milliseconds(std::chrono::seconds(30)).count());
    const Case cases[] = {
        { "429:after=2", 2000, 2000 },
        { "503:after=100000", cap, cap },
        { "429:after=Fri%2C 01 Jan 2100 00:00:00 GMT", cap, cap },
        { "503:after=Thu%2C 01 Jan 2015 00:00:00 GMT", kFirstRetryPauseMs / 2, kFirstRetryPauseMs },
        { "408:after=soon", kFirstRetryPauseMs / 2, kFirstRetryPauseMs },
        { "429:after=Fri 01 Jan 2100", kFirstRetryPauseMs / 2, kFirstRetryPauseMs },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        resetGateway();
        movira_control_plug();
        RetryPauses::clear();
        const PauseHook hook;
        VoteReceiver receiver(c.reply);
        startSession(receiver.server());
        API_pollStart("S", "Q1", 1);
        injectAndDeliver({ movira_control_make_vote(1, kRemote, "first") });
        API_pollStop();
        ASSERT_TRUE(RetryPauses::waitFor(1));
        // Another question's stop: whatever is left of the pause is not waited.
        API_pollStart("S", "Q2", 1);
        API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(2));
        const int pause = RetryPauses::all().at(0);
        EXPECT_GE(pause, c.least);
        EXPECT_LE(pause, c.most);
    }
}

// Votes pressed before a question's stop reach the service within the end's wait, however long the
// service was away: the stop cuts the pause in progress and the batch goes at once. The back-off goes on
// from where it was, were the service still away.
TEST_F(VoteBatchTest, AStopPostsABatchWaitingOutALongPauseAtOnce)
{
    constexpr int kHour = 3600 * 1000;
    RetryPauses::clear();
    const PauseHook hook;
    MOCK_setRetryPauses(kHour, 4 * kHour);
    const auto usualPauses = qScopeGuard([] { MOCK_setRetryPauses(0, 0); });
    VoteReceiver receiver("drop,503,200");
    startSession(receiver.server());
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(RetryPauses::waitFor(1));
    API_pollStart("S", "Q2", 1);
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(2)) << "the stop did not cut the pause";
    ASSERT_TRUE(RetryPauses::waitFor(2));
    API_pollStart("S", "Q3", 1);
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(3));

    const std::vector<int> pauses = RetryPauses::all();
    ASSERT_EQ(pauses.size(), size_t(2));
    EXPECT_GE(pauses[0], kHour / 2);
    EXPECT_LE(pauses[0], kHour);
    EXPECT_GE(pauses[1], kHour) << "the back-off started over after a stop";
    const auto ids = receiver.batchIds();
    EXPECT_EQ(ids.at(1), ids.at(0));
    EXPECT_EQ(ids.at(2), ids.at(0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (API_pendingVotes() != 0 && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    EXPECT_EQ(API_pendingVotes(), 0) << "the vote was stored";
}

// A service that fails one batch itself (a 5xx other than 502, 503, 504) every time does not hold
// the votes behind it for the whole session: after four such posts the batch is set aside and
// counted as not stored. Unavailability never sets a batch aside, and a late 200 stores it.
TEST_F(VoteBatchTest, ABatchTheServiceFailsEveryTimeIsSetAsideAndTheVotesBehindItGoOn)
{
    struct Case {
        std::string replies;
        size_t attempts; // requests that carry the first batch
        int notCounted; // of the first batch
    };
    const auto times = [](const char *word, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += std::string(i == 0 ? "" : ",") + word;
        return text;
    };
    const Case cases[] = {
        { times("500", 4), 4, 1 },
        { times("501", 4), 4, 1 },
        { times("500", 3) + ",200", 4, 0 },
        // 502, 503 and 504 are the service's absence, not the batch's fault: they are not counted.
        { "500,503,503,500,502,504,500,500", 8, 1 },
        { "404", 1, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replies);
        resetGateway();
        movira_control_plug();
        VoteReceiver receiver(c.replies);
        const int before = API_votesNotCounted();
        ASSERT_NO_FATAL_FAILURE(postTwoBatches(receiver, c.attempts));

        const auto bodies = receiver.bodies();
        const auto ids = receiver.batchIds();
        for (size_t i = 0; i < c.attempts; ++i)
            EXPECT_EQ(ids.at(i), ids.at(0)) << "request " << i;
        EXPECT_EQ(answerText(parse(bodies.at(c.attempts)).events.at(0)), "second");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (API_pendingVotes() != 0 && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(5);
        EXPECT_EQ(API_pendingVotes(), 0) << "the second batch was stored";
        EXPECT_EQ(API_votesNotCounted() - before, c.notCounted);
    }
}

// Votes taken but not answered by the service are counted as pending, and a batch waiting to
// go again is told apart, until the service takes it.
TEST_F(VoteBatchTest, PendingVotesCountUntilTheServiceAnswers)
{
    VoteReceiver receiver("drop,drop,drop,hold");
    EXPECT_EQ(API_pendingVotes(), 0);
    startSession(receiver.server());
    API_pollStart("S", "Q1", 1);
    injectAndDeliver(
        { movira_control_make_vote(1, kRemote, "a"), movira_control_make_vote(2, kRemote, "b") });
    EXPECT_EQ(API_pendingVotes(), 2);
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(2));
    EXPECT_TRUE(API_votesDelayed());
    EXPECT_EQ(API_pendingVotes(), 2);
    ASSERT_TRUE(receiver.waitForBodies(4));
    EXPECT_EQ(API_pendingVotes(), 2) << "a post in progress is not answered yet";
    receiver.release(4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((API_pendingVotes() != 0 || API_votesDelayed()) && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    EXPECT_EQ(API_pendingVotes(), 0);
    EXPECT_FALSE(API_votesDelayed());
    API_sessionStop();
    EXPECT_EQ(API_pendingVotes(), 0);
}

// A service that stays unavailable does not keep the vote thread once the session stops.
TEST_F(VoteBatchTest, AStoppedSessionEndsTheRetriesOfAnUnavailableService)
{
    // Refusals for longer than the wait below: only the stop can end the thread in time.
    std::string refusals = "503";
    for (int i = 1; i < 60; ++i)
        refusals += i % 2 == 0 ? ",503" : ",drop";
    VoteReceiver receiver(refusals);
    startSession(receiver.server());
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "first") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(4));
    API_sessionStop();
    EXPECT_TRUE(waitForVoteThreads(false));
}

// The votes of one session as the service stores them: each batch identity once, whatever number of
// times it was posted.
std::multiset<std::string> storedVotes(const VoteReceiver &receiver)
{
    std::multiset<std::string> votes;
    std::set<std::string> seen;
    const auto bodies = receiver.bodies();
    const auto ids = receiver.batchIds();
    for (size_t i = 0; i < bodies.size(); ++i)
        if (seen.insert(ids.at(i)).second)
            for (const QJsonValue &event : parse(bodies.at(i)).events)
                votes.insert(answerText(event));
    return votes;
}

bool waitForKeptVotes(const char *sessionId, int votes)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (API_keptVotes(sessionId) != votes) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Leaving a session before the service answered its votes keeps them: the batch being posted again,
// the one in a post and those still queued go on with the identities they had until the service
// answers, and a service that stores each identity once stores every vote once.
TEST_F(VoteBatchTest, VotesOfALeftSessionArePostedUntilTheServiceStoresEachOnce)
{
    struct Case {
        const char *name;
        std::string replies;
        bool holdAPost; // the vote thread is in a post (held) when the instructor leaves
    };
    std::string unavailable = "drop";
    for (int i = 0; i < 7; ++i)
        unavailable += i % 2 == 0 ? ",503" : ",drop";
    const Case cases[] = {
        { "a batch posted again while the service is away", unavailable, false },
        { "a post without its reply yet, and votes queued behind it", "hold", true },
    };
    int session = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetGateway();
        movira_control_plug();
        VoteReceiver receiver(c.replies);
        const std::string sessionId = "Left" + std::to_string(++session);
        ASSERT_TRUE(API_isGatewayConnected());
        ASSERT_EQ(API_sessionStart(2, sessionId.c_str(), "C", "AB", receiver.server().c_str(), nullptr), 1);
        API_pollStart("S", "Q1", 1);
        injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
        if (c.holdAPost)
            API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(c.holdAPost ? 1 : 2));
        if (c.holdAPost)
            API_pollStart("S", "Q2", 1);
        injectAndDeliver(
            { movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c") });

        EXPECT_EQ(API_sessionLeave(), 3);
        // Kept now, no longer held: a question's tell waits for them as kept, and nothing counts them twice.
        GatewayVoteCounts left { -1, -1, -1, -1 };
        ASSERT_EQ(API_voteCounts(sessionId.c_str(), nullptr, &left), 1);
        EXPECT_EQ(left.held, 0);
        EXPECT_EQ(left.kept, 3);
        EXPECT_EQ(API_pendingVotes(), 0) << "no session runs";
        EXPECT_EQ(API_sessionLeave(), 0) << "nothing left to leave";
        if (c.holdAPost)
            receiver.release(1);
        ASSERT_TRUE(waitForKeptVotes(sessionId.c_str(), 0));

        EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b", "c" }));
        const auto ids = receiver.batchIds();
        for (const std::string &id : ids)
            EXPECT_EQ(id.substr(0, id.find('-')), ids.at(0).substr(0, ids.at(0).find('-')))
                << "the session's own identities";
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 2u) << "a's batch, and b's and c's";
    }
}

// What the application keeps of a left session's batches (to post them at its next start): the same
// identity and the same bytes, posted again from the copy as they were, and counted once.
TEST_F(VoteBatchTest, KeptBatchesReadBackArePostedAgainWithTheirIdentity)
{
    // Away for a few posts after the instructor left, then back.
    VoteReceiver away("drop,drop,drop,drop,drop,drop,drop,drop");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "Kept1", "C", "AB", away.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "say \"hi\"") });
    API_pollStop();
    ASSERT_TRUE(away.waitForBodies(1));
    ASSERT_EQ(API_sessionLeave(), 1);

    const int length = API_keptBatches("Kept1", nullptr, 0);
    ASSERT_GT(length, 0);
    std::string text(size_t(length) + 1, '\0');
    ASSERT_EQ(API_keptBatches("Kept1", text.data(), length + 1), length);
    text.resize(size_t(length));
    const QJsonArray kept = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    ASSERT_EQ(kept.size(), 1) << text;
    const QJsonObject batch = kept.at(0).toObject();
    EXPECT_EQ(batch.value("sessionId").toString(), "Kept1");
    EXPECT_EQ(batch.value("server").toString().toStdString(), away.server());
    EXPECT_EQ(batch.value("batchId").toString().toStdString(), away.batchIds().at(0));
    EXPECT_EQ(batch.value("votes").toInt(), 1);
    EXPECT_EQ(batch.value("body").toString().toStdString(), away.bodies().at(0));
    EXPECT_EQ(API_keptBatches("Other", nullptr, 0), 2) << "[] for a session without kept votes";
    EXPECT_EQ(API_sendKeptBatch("Kept1", away.server().c_str(), away.batchIds().at(0).c_str(), "{}", 1), 0)
        << "an identity queued already";
    ASSERT_TRUE(waitForKeptVotes("Kept1", 0));
    EXPECT_EQ(storedVotes(away), (std::multiset<std::string> { "say \"hi\"" }));

    // As the next start posts it: to the service that answers now, and stored once though posted twice.
    VoteReceiver back;
    const std::string id = batch.value("batchId").toString().toStdString();
    const std::string body = batch.value("body").toString().toStdString();
    for (int time = 0; time < 2; ++time) {
        ASSERT_EQ(API_sendKeptBatch("Kept2", back.server().c_str(), id.c_str(), body.c_str(), 1), 1);
        ASSERT_TRUE(waitForKeptVotes("Kept2", 0));
    }
    ASSERT_TRUE(back.waitForBodies(2));
    EXPECT_EQ(back.bodies().at(0), away.bodies().at(0));
    EXPECT_EQ(back.batchIds().at(1), id);
    EXPECT_EQ(storedVotes(back), (std::multiset<std::string> { "say \"hi\"" }));
    EXPECT_EQ(API_sendKeptBatch("Kept2", back.server().c_str(), "", "{}", 1), -1);
    EXPECT_EQ(API_sendKeptBatch("Kept2", nullptr, "x", "{}", 1), -1);
}

// Waits until the gateway's count reads value.
bool waitForCount(int (*count)(), int value)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (count() != value) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Waits until done() holds.
bool waitUntil(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

std::string repeated(const std::string &reply, int times)
{
    std::string replies = reply;
    for (int i = 1; i < times; ++i)
        replies += "," + reply;
    return replies;
}

// The session's written-down batches that the service has not answered, as the next start reads them.
QJsonArray journalBatches(const char *sessionId)
{
    const int length = API_journalBatches(sessionId, nullptr, 0);
    std::string text(size_t(std::max(length, 0)) + 1, '\0');
    EXPECT_EQ(API_journalBatches(sessionId, text.data(), length + 1), length);
    text.resize(size_t(std::max(length, 0)));
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array();
}

// The gateway writes its batches down in the folder while it lives.
struct JournalIn {
    explicit JournalIn(const QString &folder) { API_setVoteJournal(folder.toUtf8().constData()); }
    ~JournalIn() { API_setVoteJournal(nullptr); }
    JournalIn(const JournalIn &) = delete;
    JournalIn &operator=(const JournalIn &) = delete;
};

void appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Whatever ends the program while a batch is in its post (a kill, a crash, a power cut), the batch is on the
// disk with the identity and the bytes it went out with, until the service answers it; a record torn by a
// power cut is skipped, and the records around it stand.
TEST_F(VoteBatchTest, EachBatchIsOnTheDiskFromBeforeItsPostUntilTheServiceAnswersIt)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J1.votejournal"));
    VoteReceiver receiver("200,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J1", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_EQ(journalBatches("J1"), QJsonArray()) << "answered: nothing for a next start";
    // What a power cut leaves of a record being written: not a batch, and no harm to the next one.
    appendToFile(path, "\n{\"batch\":\"torn-1\",\"sessionId\":\"J1\",\"ser");

    API_pollStart("S", "Q2", 1);
    injectAndDeliver(
        { movira_control_make_vote(2, kRemote, "b \"quoted\""), movira_control_make_vote(3, kRemote, "c") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(2));
    // In its post, not answered: there, as it went out.
    QJsonArray written = journalBatches("J1");
    ASSERT_EQ(written.size(), 1);
    QJsonObject batch = written.at(0).toObject();
    EXPECT_EQ(batch.value("sessionId").toString(), "J1");
    EXPECT_EQ(batch.value("server").toString().toStdString(), receiver.server());
    EXPECT_EQ(batch.value("batchId").toString().toStdString(), receiver.batchIds().at(1));
    EXPECT_EQ(batch.value("body").toString().toStdString(), receiver.bodies().at(1));
    EXPECT_EQ(batch.value("votes").toInt(), 2);
    EXPECT_EQ(QFileInfo(path).permissions()
            & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "the class's votes are the instructor's alone";

    // A torn last record, and a record of another session (which would be posted under this one's name).
    appendToFile(path,
        "\n{\"batch\":\"x-1\",\"sessionId\":\"J9\",\"server\":\"h:1\",\"questionId\":\"\",\"votes\":1,"
        "\"body\":\"{}\"}\n{\"batch\":\"torn-2\",\"vo");
    written = journalBatches("J1");
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).toObject().value("batchId").toString().toStdString(), receiver.batchIds().at(1));

    // Posted again from the disk, as a next start does, while the first post still waits: stored once.
    batch = written.at(0).toObject();
    ASSERT_EQ(API_sendKeptBatch("J1", receiver.server().c_str(), batch.value("batchId").toString().toUtf8(),
                  batch.value("body").toString().toUtf8(), batch.value("votes").toInt()),
        1);
    receiver.releaseAll();
    ASSERT_TRUE(waitForKeptVotes("J1", 0));
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b \"quoted\"", "c" }));
    EXPECT_EQ(journalBatches("J1"), QJsonArray());

    EXPECT_EQ(API_journalBatches(nullptr, nullptr, 0), -1);
}

// While the vote thread is stuck in a post the service holds, the votes the station keeps handing over pile
// up in memory, in no batch: each is on the disk all the same, and a next start posts them in batches whose
// bytes are those the vote thread would have posted. Once the thread puts them in its own batches, those
// batch records take them out of the votes still to batch, so nothing is posted under two identities.
// A kill, or the program's own end at a second signal, comes at any moment after the station took a vote: the
// vote is in the file before the station's thread goes on, not once the journal's thread gets to it.
TEST_F(VoteBatchTest, AVoteIsInTheFileOnceTheStationHasHandedItOver)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    VoteReceiver receiver("hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J9", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    const QJsonArray onDisk = journalBatches("J9");
    ASSERT_EQ(onDisk.size(), 1) << "the vote was not in the file as the station handed it over";
    EXPECT_EQ(onDisk.at(0).toObject().value("votes").toInt(), 1);
    API_pollStop();
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(1));
    API_sessionStop();
}

TEST_F(VoteBatchTest, VotesPilingUpBehindAStuckPostAreOnTheDiskAndPostedOnceByTheNextStart)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J3.votejournal"));
    VoteReceiver receiver("hold,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J3", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));

    // Stuck on a's post: these wait in memory.
    API_pollStart("S", "Q2", 1);
    injectAndDeliver({ movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c"),
        movira_control_make_vote(4, kRemote, "d \"q\"") });
    API_pollStop();
    API_pollStart("S", "Q3", 1);
    injectAndDeliver({ movira_control_make_vote(5, kRemote, "e") });
    API_pollStop();
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    // What a kill leaves of a vote being written: skipped, the rest stands.
    appendToFile(path, "\n{\"vote\":99,\"of\":\"x\",\"sessionId\":\"J3\",\"ev");

    const QJsonArray piled = journalBatches("J3");
    ASSERT_EQ(piled.size(), 3) << "a's batch, then Q2's and Q3's votes";
    EXPECT_EQ(piled.at(0).toObject().value("batchId").toString().toStdString(), receiver.batchIds().at(0));
    std::vector<int> votes;
    for (const QJsonValue &batch : piled)
        votes.push_back(batch.toObject().value("votes").toInt());
    EXPECT_EQ(votes, (std::vector<int> { 1, 3, 1 }));
    EXPECT_EQ(journalBatches("J3"), piled) << "the same identities at every start";
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(piled.at(i).toObject().value("server").toString().toStdString(), receiver.server());

    // The thread goes on: it batches b, c, d and e (one record each batch, naming its votes) and is stuck
    // again on Q2's post.
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(2));
    const QJsonArray batched = journalBatches("J3");
    ASSERT_EQ(batched.size(), 2) << "Q2's and Q3's batches, their votes in no other";
    EXPECT_EQ(batched.at(0).toObject().value("batchId").toString().toStdString(), receiver.batchIds().at(1));
    EXPECT_EQ(batched.at(0).toObject().value("body").toString().toStdString(), receiver.bodies().at(1));
    EXPECT_EQ(piled.at(1).toObject().value("body"), batched.at(0).toObject().value("body"))
        << "posted from the disk as the vote thread posts them";
    EXPECT_EQ(piled.at(2).toObject().value("body"), batched.at(1).toObject().value("body"));

    // Posted from the disk as a next start does, while the thread's own posts go on: stored once.
    for (const QJsonValue &value : batched) {
        const QJsonObject batch = value.toObject();
        ASSERT_EQ(
            API_sendKeptBatch("J3", receiver.server().c_str(), batch.value("batchId").toString().toUtf8(),
                batch.value("body").toString().toUtf8(), batch.value("votes").toInt()),
            1);
    }
    receiver.releaseAll();
    ASSERT_TRUE(waitForKeptVotes("J3", 0));
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b", "c", "d \"q\"", "e" }));
    EXPECT_EQ(journalBatches("J3"), QJsonArray());
}

// A leave puts the votes waiting in memory in batches, which the application keeps: their records name the
// votes they hold, so that a next start reading the journal posts those batches, never the votes again under
// identities of their own.
TEST_F(VoteBatchTest, TheBatchesALeaveMakesOfQueuedVotesAreWrittenDownWithTheirVotes)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    // The kept batches' own posts are held as well: one answered meanwhile would leave the kept list before
    // it is read (a's batch goes again from there as soon as the leave hands it over).
    VoteReceiver receiver("hold,hold,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J4", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));
    API_pollStart("S", "Q2", 1);
    injectAndDeliver(
        { movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c") });
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);

    const int synced = MOCK_voteJournalSyncs(1);
    EXPECT_EQ(API_sessionLeave(), 3);
    EXPECT_EQ(MOCK_voteJournalSyncs(1), synced + 1) << "the leave's batch records, synced";
    const int length = API_keptBatches("J4", nullptr, 0);
    std::string text(size_t(std::max(length, 0)) + 1, '\0');
    ASSERT_EQ(API_keptBatches("J4", text.data(), length + 1), length);
    text.resize(size_t(length));
    const QJsonArray kept = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    const QJsonArray written = journalBatches("J4");
    std::set<std::string> keptIds;
    std::set<std::string> writtenIds;
    for (const QJsonValue &batch : kept)
        keptIds.insert(batch.toObject().value("batchId").toString().toStdString());
    for (const QJsonValue &batch : written)
        writtenIds.insert(batch.toObject().value("batchId").toString().toStdString());
    EXPECT_EQ(keptIds.size(), 2u) << "a's batch, and b's and c's";
    EXPECT_EQ(writtenIds, keptIds);

    receiver.releaseAll();
    ASSERT_TRUE(waitForKeptVotes("J4", 0));
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b", "c" }));
}

// Waits until the file holds text: what the journal's thread writes in the background.
bool waitForFileWith(const QString &path, const QByteArray &text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
}

// A journal that cannot be written (a full disk, a folder made read-only) must not hold the class's votes
// back: the batch whose record fails goes out after a short wait (its identity makes a repeat by a next start
// harmless), the trouble is told once, and the journal's thread tries the records that failed (the batch's, a
// vote's, an answer's) again until they are on the disk, where a next start finds each vote under the batch
// it went out in.
TEST_F(VoteBatchTest, ABatchWhoseRecordCannotBeWrittenGoesOutAndItsRecordIsWrittenOnceItCan)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J5.votejournal"));
    VoteReceiver receiver("hold,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J5", "C", "AB", receiver.server().c_str(), nullptr), 1);
    while (API_takeVoteJournalTrouble() != GATEWAY_JOURNAL_FINE) { } // an earlier test's
    API_pollStart("S", "Q1", 1);
    holdTheVoteThread(receiver);
    API_pollStart("S", "Q2", 1);
    injectAndDeliver(
        { movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c") });
    API_pollStop();
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    EXPECT_EQ(API_takeVoteJournalTrouble(), GATEWAY_JOURNAL_FINE);

    // The votes' records are on the disk; the journal then cannot be written.
    const QString aside = path + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(path, aside));
    ASSERT_TRUE(QDir().mkdir(path));
    const int failedBefore = MOCK_voteJournalWriteFailures();
    receiver.release(1);
    // b and c's pass waits for its record once it failed; the end of a question (a flush) ends the wait.
    ASSERT_TRUE(waitUntil([failedBefore] { return MOCK_voteJournalWriteFailures() > failedBefore; }));
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(2)) << "b and c go out though their record cannot be written";
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(API_takeVoteJournalTrouble(), GATEWAY_JOURNAL_CANNOT_WRITE);
    // A vote whose record fails as the station hands it over.
    API_pollStart("S", "Q3", 1);
    injectAndDeliver({ movira_control_make_vote(4, kRemote, "d") });
    API_pollStop();
    EXPECT_EQ(API_takeVoteJournalTrouble(), GATEWAY_JOURNAL_FINE) << "told once";

    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(waitForFileWith(path, R"(\"value\":\"d\")")) << "the vote's record is tried again";
    ASSERT_TRUE(waitForFileWith(path, QByteArray::fromStdString(receiver.batchIds().at(1))))
        << "the batch's record is tried again";
    ASSERT_TRUE(
        waitForFileWith(path, "{\"answered\":\"" + QByteArray::fromStdString(receiver.batchIds().at(0))))
        << "the gate's answer is noted once it can be";
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray after = written.readAll();
    written.close();
    QFile before(aside);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray whole = before.readAll() + after;
    QFile joined(path);
    ASSERT_TRUE(joined.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(joined.write(whole), whole.size());
    joined.close();

    // b and c under the identity they went out with, never again under their own; d, in no batch yet, alone.
    const QJsonArray left = journalBatches("J5");
    ASSERT_EQ(left.size(), 2) << QJsonDocument(left).toJson().toStdString();
    EXPECT_EQ(left.at(0).toObject().value("batchId").toString().toStdString(), receiver.batchIds().at(1));
    EXPECT_EQ(left.at(1).toObject().value("votes").toInt(), 1);
    receiver.releaseAll();
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "gate", "b", "c", "d" }));
}

// Once the journal is known not to take writes, a batch tries its record once and goes out at once: waiting
// for a disk that stays full would only hold each pass of the class's votes back.
TEST_F(VoteBatchTest, WhileTheJournalCannotBeWrittenABatchTriesItsRecordOnceAndGoesOut)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    ASSERT_TRUE(QDir().mkdir(folder.filePath(QStringLiteral("J23.votejournal"))));
    VoteReceiver receiver;
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J23", "C", "AB", receiver.server().c_str(), nullptr), 1);
    while (API_takeVoteJournalTrouble() != GATEWAY_JOURNAL_FINE) { } // an earlier test's
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(2, kRemote, "a") });
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    ASSERT_TRUE(receiver.waitForBodies(1));
    ASSERT_EQ(API_takeVoteJournalTrouble(), GATEWAY_JOURNAL_CANNOT_WRITE);

    const int failed = MOCK_voteJournalWriteFailures();
    injectAndDeliver({ movira_control_make_vote(3, kRemote, "b") });
    ASSERT_TRUE(receiver.waitForBodies(2));
    EXPECT_EQ(MOCK_voteJournalWriteFailures(), failed + 1) << "its record tried once, and no wait";
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b" }));
}

// A long session on a full disk: what waits for the journal's thread must not grow with every vote the
// service has already answered. An answered batch's waiting records shrink to its bare record (which still
// takes its votes out of a next start's batches, some of them maybe on the disk) and the note of its answer.
TEST_F(VoteBatchTest, AnAnsweredBatchLeavesOnlyItsBareRecordWaitingOfItsVotes)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J22.votejournal"));
    VoteReceiver receiver("hold,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J22", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    holdTheVoteThread(receiver);
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    API_pollStart("S", "Q2", 1);
    injectAndDeliver({ movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c"),
        movira_control_make_vote(4, kRemote, "d"), movira_control_make_vote(5, kRemote, "e") });
    API_pollStop();
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(2));
    ASSERT_EQ(parse(receiver.bodies().at(1)).events.size(), 4);
    // The gate's answer note, four votes' records and their batch's.
    EXPECT_EQ(MOCK_voteJournalWaitingRecords(), 6);

    receiver.release(1);
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_EQ(MOCK_voteJournalWaitingRecords(), 3) << "the gate's note, the bare batch record and its note";
    API_forgetVoteJournal("J22");
    EXPECT_EQ(MOCK_voteJournalWaitingRecords(), 0);
}

// A kill while the journal cannot be written, after a batch went out without its record but with its votes'
// own records on the disk: the service knows a repeat only by its identity, so a next start that posts those
// votes again under any other identity has them counted twice.
TEST_F(VoteBatchTest, AKillAfterABatchWentOutUnwrittenPostsItsVotesUnderNoOtherIdentity)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J20.votejournal"));
    VoteReceiver receiver("hold,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J20", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    holdTheVoteThread(receiver);
    API_pollStart("S", "Q2", 1);
    injectAndDeliver(
        { movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c") });
    API_pollStop();
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);

    // The votes' records are on the disk; the journal then takes no more writes, and b and c go out.
    const QString aside = path + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(path, aside));
    ASSERT_TRUE(QDir().mkdir(path));
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(2));
    const std::string posted = receiver.batchIds().at(1);
    ASSERT_EQ(parse(receiver.bodies().at(1)).events.size(), 2);

    // The program is killed now: what waits to be written is gone (dropped here by forgetting the session),
    // and the disk holds what was set aside.
    API_forgetVoteJournal("J20");
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(aside, path));

    const QJsonArray left = journalBatches("J20");
    for (const QJsonValue &value : left) {
        const QJsonObject batch = value.toObject();
        for (const QJsonValue &event : parse(batch.value("body").toString().toStdString()).events)
            if (answerText(event) == "b" || answerText(event) == "c") {
                EXPECT_EQ(batch.value("batchId").toString().toStdString(), posted)
                    << answerText(event) << " went out in " << posted << " and would be posted again as "
                    << batch.value("batchId").toString().toStdString();
            }
    }
    receiver.releaseAll();
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
}

// The disk freed only in part: the journal's thread writes what waits (the batch b and c went out in, and
// their records) as far as it fits. A torn tail is cut off, never left for the next write to follow; and
// the batch's record goes ahead of its votes' records, so that a tear the system leaves (a power cut in the
// write) cannot have whole vote records on the disk outside the batch they went out in, which a next start
// would post again under another identity (counted twice). (A file size limit makes the short write here, as
// a nearly full disk does.)
TEST_F(VoteBatchTest, AShortWriteOfTheRecordsThatWaitedLeavesNoVoteOutsideTheBatchItWentOutIn)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J21.votejournal"));
    VoteReceiver receiver("hold,hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J21", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    holdTheVoteThread(receiver);
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);

    // The journal takes no writes: b's and c's records wait, and so does their batch's once it went out.
    const QString aside = path + QStringLiteral(".aside");
    ASSERT_TRUE(QFile::rename(path, aside));
    ASSERT_TRUE(QDir().mkdir(path));
    API_pollStart("S", "Q2", 1);
    injectAndDeliver(
        { movira_control_make_vote(2, kRemote, "b"), movira_control_make_vote(3, kRemote, "c") });
    API_pollStop();
    receiver.release(1);
    ASSERT_TRUE(receiver.waitForBodies(2));
    const std::string posted = receiver.batchIds().at(1);

    // Room comes back for b's and c's records and a little more, not for them with their batch's record (a
    // vote record of b is as long as the gate's, less the three letters).
    QFile before(aside);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    const QList<QByteArray> lines = old.split('\n');
    const auto gate = std::find_if(
        lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("{\"vote\":1,"); });
    ASSERT_NE(gate, lines.end()) << old.toStdString();
    const rlim_t room = rlim_t(old.size()) + 1 + 2 * rlim_t(gate->size() + 1 - 3) + 60;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    auto restore = qScopeGuard([&saved] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    limit.rlim_cur = room;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(aside, path));
    // Two failed tries after the file is back: the second began after it.
    const int failed = MOCK_voteJournalRetriesFailed();
    ASSERT_TRUE(waitUntil([failed] { return MOCK_voteJournalRetriesFailed() >= failed + 2; }));
    EXPECT_EQ(QFileInfo(path).size(), old.size()) << "a torn tail is left after a short write";

    // The disk has room again: the retry writes them whole, the batch's record first.
    restore.dismiss();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    ASSERT_TRUE(waitForFileWith(path, R"(\"value\":\"c\")"));
    API_forgetVoteJournal("J21");
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QByteArray written = after.readAll().mid(old.size());
    const qsizetype batchAt = written.indexOf(QByteArray("{\"batch\":\"") + posted.c_str());
    ASSERT_GE(batchAt, 0) << written.toStdString();
    EXPECT_LT(batchAt, written.indexOf("{\"vote\":2,")) << written.toStdString();
    EXPECT_LT(batchAt, written.indexOf("{\"vote\":3,")) << written.toStdString();
    const QJsonArray left = journalBatches("J21");
    for (const QJsonValue &value : left) {
        const QJsonObject batch = value.toObject();
        for (const QJsonValue &event : parse(batch.value("body").toString().toStdString()).events)
            if (answerText(event) == "b" || answerText(event) == "c") {
                EXPECT_EQ(batch.value("batchId").toString().toStdString(), posted)
                    << answerText(event) << " went out in " << posted << " and would be posted again as "
                    << batch.value("batchId").toString().toStdString() << "; written:\n"
                    << written.toStdString();
            }
    }
    receiver.releaseAll();
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
}

// A batch record is synced before the batch's first post (a power cut after the post would leave its votes
// to be posted again under identities of their own), and votes handed over together share their syncs: a
// sync a vote would cost a busy hall its disk.
TEST_F(VoteBatchTest, ABatchIsSyncedBeforeItsPostAndVotesShareTheirSyncs)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    VoteReceiver receiver("hold");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J10", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    const int batchSyncs = MOCK_voteJournalSyncs(1);
    holdTheVoteThread(receiver);
    EXPECT_EQ(MOCK_voteJournalSyncs(1), batchSyncs + 1) << "the batch's record, synced before its post";

    // While the thread is held, a class hands over its votes at once.
    constexpr int kVotes = 300;
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    const int syncs = MOCK_voteJournalSyncs(0);
    API_pollStart("S", "Q2", 1);
    std::vector<MoviraEventData> votes;
    for (int i = 0; i < kVotes; ++i) {
        const movira_remote_id remote { { 0x20, 0x00, uint8_t(i >> 8), uint8_t(i) } };
        votes.push_back(movira_control_make_vote(uint32_t(i + 1), remote, "a"));
    }
    injectAndDeliver(votes);
    API_pollStop();
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    EXPECT_LT(MOCK_voteJournalSyncs(0) - syncs, kVotes / 10) << "shared syncs, not one a vote";
    ASSERT_EQ(journalBatches("J10").size(), 2) << "the held batch, and the class's votes";
    receiver.releaseAll();
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_EQ(storedVotes(receiver).size(), size_t(kVotes + 1));
}

namespace {

    // Every sync of a record fails while this stands in for fdatasync; the first two (the batch's, then the
    // journal's thread's rewrite of it) after another writer appended a record behind it (the sync runs
    // outside the writers' lock: a vote the station hands over meanwhile, a record of the journal's thread).
    std::atomic<int> g_failedSyncs { 0 };
    std::string g_journalPath;

    int appendBehindAndFail(int)
    {
        if (g_failedSyncs++ < 2) {
            const int other = ::open(g_journalPath.c_str(), O_WRONLY | O_APPEND);
            const std::string record = "\n{\"behind\":1}";
            const bool written
                = other >= 0 && ::write(other, record.data(), record.size()) == ssize_t(record.size());
            if (other >= 0)
                ::close(other);
            if (!written) {
                errno = EBADF;
                return -1;
            }
        }
        errno = EIO;
        return -1;
    }

    int countIn(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(text)) : -1;
    }

} // namespace

// A failed sync cuts back only what ends the file: a record appended behind the batch's meanwhile is kept,
// and the batch's record, whole, stands: the batch goes out under its own identity, as a kill would leave it
// to a next start, and the journal's thread writes and syncs the record again once the disk takes it. The
// trouble is told all the same.
TEST_F(VoteBatchTest, AFailedSyncCutsAwayNoRecordWrittenBehindIt)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    // A session of its own each run: the journal tells a session's trouble once.
    static int runs = 0;
    const std::string session = "J12r" + std::to_string(++runs);
    const QString path = folder.filePath(QString::fromStdString(session) + QStringLiteral(".votejournal"));
    VoteReceiver receiver("");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, session.c_str(), "C", "AB", receiver.server().c_str(), nullptr), 1);
    while (API_takeVoteJournalTrouble() != GATEWAY_JOURNAL_FINE) { } // an earlier test's
    g_journalPath = path.toStdString();
    g_failedSyncs = 0;
    MOCK_setVoteJournalSync(&appendBehindAndFail);
    auto usualSync = qScopeGuard([] { MOCK_setVoteJournalSync(nullptr); });
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));
    const std::string batchId = receiver.batchIds().at(0);
    EXPECT_EQ(batchId.find("-v"), std::string::npos) << batchId << ": went out under another identity";
    const QByteArray batchRecord = "{\"batch\":\"" + QByteArray::fromStdString(batchId) + "\"";
    EXPECT_GE(countIn(path, "{\"behind\":1}"), 1) << "the record behind it was cut away";
    EXPECT_GE(countIn(path, batchRecord), 1) << "the batch's record was cut away";
    EXPECT_EQ(API_takeVoteJournalTrouble(), GATEWAY_JOURNAL_CANNOT_WRITE);

    // The journal's thread's rewrite meets the same, and is tried again.
    ASSERT_TRUE(waitUntil([] { return g_failedSyncs.load() > 2; }));
    usualSync.dismiss();
    MOCK_setVoteJournalSync(nullptr);
    ASSERT_TRUE(waitUntil([&] { return countIn(path, batchRecord) == 3; }))
        << "a record left unsynced was not written and synced again";
    EXPECT_EQ(countIn(path, "{\"behind\":1}"), 2);
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
}

// A batch that got no reply when its session stopped may be stored or not: it stays on the disk, so that a
// next start posts it again (its identity makes that harmless), never noted as answered.
TEST_F(VoteBatchTest, ABatchWithoutAReplyAtTheStopStaysOnTheDisk)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    VoteReceiver receiver("drop,drop,drop,drop,drop,drop,drop,drop,drop,drop,drop,drop,drop,drop,drop,drop");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J11", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));
    API_sessionStop();
    ASSERT_EQ(MOCK_waitForGatewayThreads(kWaitMs), 1);
    const QJsonArray left = journalBatches("J11");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.at(0).toObject().value("batchId").toString().toStdString(), receiver.batchIds().at(0));
}

// Once the application removed an ended session's journal, what comes of it later (the answer of its last
// post, votes still gathered) does not make the file anew, and the post is not held up by it; a start of the
// same session writes it down again.
TEST_F(VoteBatchTest, AForgottenSessionsLaterRecordsMakeNoFileAnew)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const QString path = folder.filePath(QStringLiteral("J7.votejournal"));
    VoteReceiver receiver("hold,200");
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J7", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    ASSERT_TRUE(receiver.waitForBodies(1));
    API_forgetVoteJournal("J7");
    ASSERT_TRUE(QFile::remove(path));
    injectAndDeliver({ movira_control_make_vote(2, kRemote, "b") });
    API_pollStop();
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    receiver.releaseAll();
    ASSERT_TRUE(receiver.waitForBodies(2)) << "b's batch goes out, its record dropped";
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_FALSE(QFile::exists(path));
    API_sessionStop();

    VoteReceiver again;
    ASSERT_EQ(API_sessionStart(2, "J7", "C", "AB", again.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q2", 1);
    injectAndDeliver({ movira_control_make_vote(3, kRemote, "c") });
    API_pollStop();
    ASSERT_TRUE(again.waitForBodies(1));
    ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
    EXPECT_TRUE(QFile::exists(path));
}

// A vote's event is joined as it is into the body of the batch a next start builds: one that is not a JSON
// object (however it came there) is skipped, and spoils neither the batch nor the votes in it.
TEST_F(VoteBatchTest, AReplayedVoteWhoseEventIsNotAJsonObjectIsSkipped)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const auto record = [](int vote, const QByteArray &event) {
        QJsonObject line { { "vote", vote }, { "of", "p" }, { "sessionId", "J8" }, { "server", "h:1" },
            { "sessionOther", "C" }, { "sessionType", 2 }, { "questionId", "Q1" }, { "questionType", 1 },
            { "event", QString::fromUtf8(event) } };
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n";
    };
    const QByteArray good = QByteArray::fromStdString(vote("1", "123456", "a"));
    appendToFile(folder.filePath(QStringLiteral("J8.votejournal")),
        record(1, good) + record(2, "]}x") + record(3, "{}]}x") + record(4, "[1]") + record(5, good));
    const QJsonArray left = journalBatches("J8");
    ASSERT_FALSE(left.isEmpty());
    int votes = 0;
    for (const QJsonValue &batch : left) {
        votes += batch.toObject().value("votes").toInt();
        const Message message = parse(batch.toObject().value("body").toString().toStdString());
        for (const QJsonValue &event : message.events)
            EXPECT_TRUE(event.isObject());
    }
    EXPECT_EQ(votes, 2) << "the two whole votes, and no other";
}

// A next start posts the votes no batch record holds in batches as the vote thread builds them: one
// question's at most 2,000 votes a batch (the service's cap), a new batch at each question, and the votes a
// batch record holds in none of them, however many batches the file holds.
TEST_F(VoteBatchTest, ReplayedVotesGoOutInBatchesOfAtMost2000OfOneQuestion)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    const auto record = [](int vote, const char *question) {
        const QJsonObject line { { "vote", vote }, { "of", "p" }, { "sessionId", "J10" }, { "server", "h:1" },
            { "sessionOther", "C" }, { "sessionType", 2 }, { "questionId", question }, { "questionType", 1 },
            { "event", QString::fromStdString(voteEvent(vote)) } };
        return QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n";
    };
    QByteArray text;
    for (int n = 1; n <= 4101; ++n)
        text += record(n, n <= 4001 ? "Q1" : "Q2");
    // Votes 4002 to 4100 went out in batches of the vote thread's own (one record each, many records).
    for (int n = 4002; n <= 4100; ++n)
        text
            += QJsonDocument(QJsonObject { { "batch", QStringLiteral("p-%1").arg(n) }, { "sessionId", "J10" },
                                 { "server", "h:1" }, { "questionId", "Q2" }, { "votes", 1 },
                                 { "body", "{}" }, { "of", "p" }, { "from", n }, { "to", n } })
                   .toJson(QJsonDocument::Compact)
            + "\n{\"answered\":\"p-" + QByteArray::number(n) + "\"}\n";
    appendToFile(folder.filePath(QStringLiteral("J10.votejournal")), text);

    const QJsonArray left = journalBatches("J10");
    std::vector<std::pair<std::string, int>> batches;
    for (const QJsonValue &value : left)
        batches.emplace_back(value.toObject().value("batchId").toString().toStdString(),
            value.toObject().value("votes").toInt());
    EXPECT_EQ(batches,
        (std::vector<std::pair<std::string, int>> {
            { "p-v1-2000", 2000 }, { "p-v2001-4000", 2000 }, { "p-v4001-4001", 1 }, { "p-v4101-4101", 1 } }));
    ASSERT_EQ(left.size(), 4);
    EXPECT_EQ(parse(left.at(1).toObject().value("body").toString().toStdString()).events.size(), 2000);
    EXPECT_EQ(
        parse(left.at(1).toObject().value("body").toString().toStdString()).envelope.value("questionId"),
        "Q1");
    EXPECT_EQ(
        parse(left.at(3).toObject().value("body").toString().toStdString()).envelope.value("questionId"),
        "Q2");
}

// Without a folder nothing is written, and the votes go out as before.
TEST_F(VoteBatchTest, WithoutAJournalFolderNothingIsWritten)
{
    QTemporaryDir folder;
    API_setVoteJournal(nullptr);
    VoteReceiver receiver;
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "J2", "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));
    ASSERT_TRUE(waitForCount(API_pendingVotes, 0));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_EQ(API_journalBatches("J2", nullptr, 0), -1) << "no journal to read: not the same as no votes";
}

// A next start that cannot read a session's journal must not take it for a session without votes: only a
// session of which nothing was written down reads as none.
TEST_F(VoteBatchTest, AJournalThatCannotBeReadIsNotAJournalWithoutVotes)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    EXPECT_EQ(journalBatches("J6"), QJsonArray()) << "nothing written down";
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("J6.votejournal")));
    EXPECT_EQ(API_journalBatches("J6", nullptr, 0), -1) << "there, and not a file that can be read";
}

// Each session's journal bears the name the application reads and removes it by, from its id's bytes: two ids
// never share one, whatever characters they hold.
TEST_F(VoteBatchTest, ASessionsJournalBearsTheNameTheApplicationKnowsItBy)
{
    QTemporaryDir folder;
    const JournalIn journal(folder.path());
    VoteReceiver receiver;
    ASSERT_TRUE(API_isGatewayConnected());
    for (const SessionFileName &session : kSessionFileNames) {
        SCOPED_TRACE(session.name);
        ASSERT_EQ(API_sessionStart(2, session.id, "C", "AB", receiver.server().c_str(), nullptr), 1);
        API_pollStart("S", "Q1", 1);
        injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
        API_pollStop();
        ASSERT_EQ(MOCK_waitForVoteJournal(kWaitMs), 1);
        API_sessionStop();
        EXPECT_TRUE(
            QFileInfo(folder.filePath(QString::fromLatin1(session.name) + QStringLiteral(".votejournal")))
                .isFile());
    }
    EXPECT_EQ(size_t(QDir(folder.path()).entryList(QDir::Files).size()), kSessionFileNameCount)
        << "one file a session";
}

// A link, a pipe or another user's file at a session's journal name is neither written nor read: the class's
// answers (and the gateway's token in each batch) never go to a file elsewhere, and what stands there is left
// as it was.
TEST_F(VoteBatchTest, AJournalsNameHoldingALinkOrAnythingButTheUsersFileIsNeitherWrittenNorRead)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const JournalIn journal(folder.path());
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QByteArray targetText("the target's own\n");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(targetText), targetText.size());
    }
    const QString nowhere = elsewhere.filePath(QStringLiteral("made"));
    struct Case {
        const char *what;
        std::function<bool(const QString &)> make;
    };
    std::vector<Case> cases {
        { "a link to a file", [&](const QString &path) { return QFile::link(target, path); } },
        { "a link to nothing", [&](const QString &path) { return QFile::link(nowhere, path); } },
        { "a pipe",
            [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; } },
    };
    // Only the superuser can give a file away.
    if (::geteuid() == 0)
        cases.push_back({ "another's file", [](const QString &path) {
                             QFile file(path);
                             return file.open(QIODevice::WriteOnly)
                                 && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
                         } });
    VoteReceiver receiver;
    ASSERT_TRUE(API_isGatewayConnected());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string id = "L" + std::to_string(i);
        const QString path = folder.filePath(QString::fromStdString(id) + QStringLiteral(".votejournal"));
        ASSERT_TRUE(cases[i].make(path));
        const int failed = MOCK_voteJournalWriteFailures();
        ASSERT_EQ(API_sessionStart(2, id.c_str(), "C", "AB", receiver.server().c_str(), nullptr), 1);
        API_pollStart("S", "Q1", 1);
        injectAndDeliver({ movira_control_make_vote(1, kRemote, "a") });
        API_pollStop();
        // The batch's record refused: the vote thread has met the name.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (MOCK_voteJournalWriteFailures() == failed && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(5);
        EXPECT_GT(MOCK_voteJournalWriteFailures(), failed) << "the record went somewhere";
        EXPECT_EQ(API_journalBatches(id.c_str(), nullptr, 0), -1) << "read as the session's journal";
        API_sessionStop();
        EXPECT_TRUE(QFileInfo(path).isSymLink() || QFileInfo(path).size() == 0)
            << "what stands there changed";
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), targetText) << "written through the link";
    EXPECT_FALSE(QFileInfo::exists(nowhere)) << "made through the link";
}

// A station pulled out during an outage (the instructor packs up) closes the station session, but the vote
// handler still holds what the station took: a leave keeps those votes, and an end waits for them and stops
// their posting, as with the station plugged in.
TEST_F(VoteBatchTest, AStationPulledOutDuringAnOutageLeavesItsVotesWithTheVoteHandler)
{
    struct Case {
        const char *name;
        bool leave; // else the session ends
    };
    const Case cases[] = { { "left", true }, { "ended", false } };
    int session = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetGateway();
        movira_control_plug();
        // Away (503) for the first posts; a leave's kept batch then gets through, an end gives up first.
        VoteReceiver receiver(repeated("503", c.leave ? 3 : 40));
        const std::string sessionId = "Pulled" + std::to_string(++session);
        const int notCounted = API_votesNotCounted();
        ASSERT_TRUE(API_isGatewayConnected());
        ASSERT_EQ(API_sessionStart(2, sessionId.c_str(), "C", "AB", receiver.server().c_str(), nullptr), 1);
        API_pollStart("S", "Q1", 1);
        injectAndDeliver(
            { movira_control_make_vote(1, kRemote, "a"), movira_control_make_vote(2, kRemote, "b") });
        API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(2));
        movira_control_unplug();
        EXPECT_FALSE(API_isGatewayConnected()) << "the device watch asks, and the station closes";
        EXPECT_EQ(API_pendingVotes(), 2) << "still held by the vote handler";
        if (c.leave) {
            EXPECT_EQ(API_sessionLeave(), 2);
            EXPECT_EQ(API_pendingVotes(), 0);
            ASSERT_TRUE(waitForKeptVotes(sessionId.c_str(), 0));
            EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b" }));
            EXPECT_EQ(API_votesNotCounted(), notCounted);
        } else {
            API_sessionStop();
            EXPECT_EQ(MOCK_waitForGatewayThreads(kWaitMs), 1) << "the stop ends the vote thread";
            EXPECT_EQ(API_votesNotCounted() - notCounted, 2) << "given up, never stored: not counted";
        }
    }
}

// The station pulled out during an outage, then the same session started again once the service answers (it
// pushes the session again; a quiz starts the station's session whatever the plug state), with the station
// plugged in again or still out: the vote handler that holds what the station took goes on with it, and the
// batch waiting to be posted again is stored, never given up as a stop would.
TEST_F(VoteBatchTest, TheSameSessionStartedAgainAfterTheStationWasPulledOutGoesOnWithItsVotes)
{
    for (const bool pluggedAgain : { true, false }) {
        SCOPED_TRACE(pluggedAgain ? "plugged in again" : "still pulled out");
        resetGateway();
        movira_control_plug();
        VoteReceiver receiver(repeated("503", 3));
        const int notCounted = API_votesNotCounted();
        const int maybeNotCounted = API_votesMaybeNotCounted();
        startAndCastTwoVotes(receiver);
        ASSERT_TRUE(receiver.waitForBodies(2)) << "refused: the batch waits to be posted again";
        movira_control_unplug();
        EXPECT_FALSE(API_isGatewayConnected());
        if (pluggedAgain)
            movira_control_plug();
        ASSERT_EQ(API_sessionStart(2, "S", "C", "AB", receiver.server().c_str(), nullptr), 1);
        EXPECT_EQ(API_pendingVotes(), 2) << "still held, by the same handler";
        ASSERT_TRUE(waitForCount(&API_pendingVotes, 0));
        EXPECT_EQ(API_votesNotCounted(), notCounted);
        EXPECT_EQ(API_votesMaybeNotCounted(), maybeNotCounted);
        EXPECT_EQ(receiver.bodies().size(), 4u) << "posted again until the service took it";
        EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b" }));
        API_sessionStop();
    }
}

// What a session's stop does with the votes the service has not answered: a post in progress is followed to
// its answer (the votes are "finishing" until then), and what is given up counts as not stored when every
// post of it was answered so, or as maybe not stored when a post got no reply. Each vote lands in one count,
// once.
TEST_F(VoteBatchTest, AStopFollowsThePostInProgressAndCountsWhatItGivesUpOnce)
{
    struct Case {
        const char *name;
        std::string replies;
        int notCounted;
        int maybeNotCounted;
    };
    const Case cases[] = {
        { "stored at once, answered late", "hold", 0, 0 },
        { "the service away (503)", repeated("503", 40), 2, 0 },
        { "no reply", repeated("drop", 40), 0, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetGateway();
        movira_control_plug();
        const bool held = c.replies == "hold";
        VoteReceiver receiver(c.replies);
        const int notCounted = API_votesNotCounted();
        const int maybeNotCounted = API_votesMaybeNotCounted();
        startAndCastTwoVotes(receiver);
        ASSERT_TRUE(receiver.waitForBodies(held ? 1 : 2));
        API_sessionStop();
        EXPECT_EQ(API_pendingVotes(), 0) << "no session runs";
        if (held) {
            EXPECT_EQ(API_votesFinishing(), 2) << "the post in progress is followed";
            EXPECT_EQ(API_votesNotCounted(), notCounted);
            EXPECT_EQ(API_votesMaybeNotCounted(), maybeNotCounted);
            receiver.release(1);
        }
        ASSERT_TRUE(waitForCount(&API_votesFinishing, 0));
        EXPECT_EQ(MOCK_waitForGatewayThreads(kWaitMs), 1);
        EXPECT_EQ(API_votesNotCounted() - notCounted, c.notCounted);
        EXPECT_EQ(API_votesMaybeNotCounted() - maybeNotCounted, c.maybeNotCounted);
    }
}

// Votes the station took while a post was in progress, still queued when the session stops: they finish as
// that post does (posted once more, then counted where their answer puts them), never held for ever.
TEST_F(VoteBatchTest, VotesQueuedBehindThePostInProgressAtAStopFinishToo)
{
    VoteReceiver receiver("hold");
    const int notCounted = API_votesNotCounted();
    const int maybeNotCounted = API_votesMaybeNotCounted();
    startSession(receiver.server());
    API_pollStart("S", "Q1", 1);
    holdTheVoteThread(receiver);
    API_pollStart("S", "Q2", 1);
    injectAndDeliver(
        { movira_control_make_vote(2, kRemote, "a"), movira_control_make_vote(3, kRemote, "b") });
    API_sessionStop();
    EXPECT_EQ(API_votesFinishing(), 3) << "the one in the post and the two behind it";
    receiver.release(1);
    ASSERT_TRUE(waitForCount(&API_votesFinishing, 0));
    EXPECT_EQ(MOCK_waitForGatewayThreads(kWaitMs), 1);
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "gate", "a", "b" }));
    EXPECT_EQ(API_votesNotCounted(), notCounted);
    EXPECT_EQ(API_votesMaybeNotCounted(), maybeNotCounted);
}

namespace passInFlight {
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false;
    bool leaveWaits = false;
    bool leaveReturned = false;

    // Holds the pass the vote thread took until the leave waits for it (or returned, had it not waited).
    void holdThePass()
    {
        std::unique_lock lock(mutex);
        taken = true;
        changed.notify_all();
        changed.wait(lock, [] { return leaveWaits || leaveReturned; });
    }

    void leaveWaitsForThePass()
    {
        std::lock_guard lock(mutex);
        leaveWaits = true;
        changed.notify_all();
    }

    // Lets the pass go however the test ends, and takes the hooks out.
    struct Hooks {
        Hooks()
        {
            taken = leaveWaits = leaveReturned = false;
            MOCK_setPassTakenHook(&holdThePass);
            MOCK_setLeaveWaitsForPassHook(&leaveWaitsForThePass);
        }
        ~Hooks()
        {
            leftNow();
            MOCK_setPassTakenHook(nullptr);
            MOCK_setLeaveWaitsForPassHook(nullptr);
        }
        static void leftNow()
        {
            std::lock_guard lock(mutex);
            leaveReturned = true;
            changed.notify_all();
        }
    };
}

// A pass the vote thread has just taken off the queue, not yet among the batches being posted, is handed over
// by the leave with the rest: what the leave returns (and the application writes down) is everything held.
// The pass stays in the vote thread's hand until the leave waits for it, and the service holds every answer
// (to a post given up and posted again too) until the leave returned: the pass is in flight when the leave
// looks, however the threads are scheduled.
TEST_F(VoteBatchTest, APassTakenJustBeforeALeaveIsHandedOverByIt)
{
    VoteReceiver receiver(repeated("hold", 100));
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, "InFlight", "C", "AB", receiver.server().c_str(), nullptr), 1);
    const passInFlight::Hooks hooks;
    API_pollStart("S", "Q1", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "a"), movira_control_make_vote(2, kRemote, "b"),
        movira_control_make_vote(3, kRemote, "c") });
    API_pollStop();
    {
        std::unique_lock lock(passInFlight::mutex);
        ASSERT_TRUE(passInFlight::changed.wait_for(
            lock, std::chrono::milliseconds(kWaitMs), [] { return passInFlight::taken; }));
    }
    const int kept = API_sessionLeave();
    const int written = API_keptVotes("InFlight");
    passInFlight::Hooks::leftNow();
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(written, 3) << "in the kept batches when the leave returned";
    receiver.releaseAll();
    ASSERT_TRUE(waitForKeptVotes("InFlight", 0));
    EXPECT_EQ(storedVotes(receiver), (std::multiset<std::string> { "a", "b", "c" }));
}

// A kept batch the service refuses for good, or fails until it is set aside, counts among the votes not
// stored, as the session's own batches do.
TEST_F(VoteBatchTest, AKeptBatchTheServiceRefusesCountsAsNotStored)
{
    const struct {
        const char *name;
        std::string replies;
    } cases[] = { { "refused", "409,409" }, { "set aside", repeated("500", 8) } };
    int batch = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VoteReceiver receiver(c.replies);
        const int notCounted = API_votesNotCounted();
        const std::string id = "refused-" + std::to_string(++batch);
        ASSERT_EQ(API_sendKeptBatch("Refused", receiver.server().c_str(), id.c_str(), "{}", 4), 1);
        ASSERT_TRUE(waitForKeptVotes("Refused", 0));
        EXPECT_EQ(API_votesNotCounted() - notCounted, 4);
    }
}

GatewayVoteCounts countsOf(const char *sessionId, const char *questionId, bool take = false)
{
    GatewayVoteCounts counts { -1, -1, -1, -1 };
    EXPECT_EQ(take ? API_takeVotesNotCounted(sessionId, questionId, &counts)
                   : API_voteCounts(sessionId, questionId, &counts),
        1);
    return counts;
}

bool waitForHeld(const char *sessionId, const char *questionId, int held)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (countsOf(sessionId, questionId).held != held) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The ledger keeps each question's votes apart: held until the service answered them, then stored, not
// counted or kept; what was not counted is handed over to be told once, for the question or the session it is
// asked for, and a refused kept batch (queued again at a start) counts under its own question and session.
TEST_F(VoteBatchTest, TheLedgerCountsEachQuestionsVotesApartAndHandsEachLossOverOnce)
{
    // Q1's batch is refused, Q2's stored, the kept batch refused.
    VoteReceiver receiver("409,200,409");
    // A session of its own at each run: the ledger lives as long as the process, and the test may run again
    // in it.
    static int runs = 0;
    const std::string session = "Ledger-" + std::to_string(++runs);
    const char *const ledger = session.c_str();
    ASSERT_TRUE(API_isGatewayConnected());
    ASSERT_EQ(API_sessionStart(2, ledger, "C", "AB", receiver.server().c_str(), nullptr), 1);
    API_pollStart("S", "Q1", 1);
    injectAndDeliver(
        { movira_control_make_vote(1, kRemote, "a"), movira_control_make_vote(2, kRemote, "b") });
    API_pollStop();
    ASSERT_TRUE(waitForHeld(ledger, "Q1", 0));
    API_pollStart("S", "Q2", 1);
    injectAndDeliver({ movira_control_make_vote(3, kRemote, "c"), movira_control_make_vote(4, kRemote, "d"),
        movira_control_make_vote(5, kRemote, "e") });
    API_pollStop();
    ASSERT_TRUE(waitForHeld(ledger, nullptr, 0));

    EXPECT_EQ(countsOf(ledger, "Q1").notCounted, 2);
    EXPECT_EQ(countsOf(ledger, "Q2").notCounted, 0);
    EXPECT_EQ(countsOf(ledger, nullptr).notCounted, 2);
    EXPECT_EQ(countsOf(ledger, "").notCounted, 0) << "no vote outside a question";
    EXPECT_EQ(countsOf(ledger, "Q2", true).notCounted, 0) << "the next question's end tells none of Q1's";
    EXPECT_EQ(countsOf(ledger, "Q1", true).notCounted, 2);
    EXPECT_EQ(countsOf(ledger, "Q1", true).notCounted, 0) << "taken once";
    EXPECT_EQ(countsOf(ledger, nullptr, true).notCounted, 0);
    EXPECT_EQ(countsOf("Other", nullptr).notCounted, 0);

    const std::string body = R"({"sessionId": ")" + session
        + R"(", "questionId": "Q3", "questionTypeId": "1", "gatewayEvents": []})";
    ASSERT_EQ(
        API_sendKeptBatch(ledger, receiver.server().c_str(), (session + "-kept").c_str(), body.c_str(), 4),
        1);
    ASSERT_TRUE(waitForKeptVotes(ledger, 0));
    EXPECT_EQ(countsOf(ledger, "Q3").kept, 0);
    EXPECT_EQ(countsOf(ledger, "Q3").notCounted, 4);
    EXPECT_EQ(countsOf(ledger, nullptr, true).notCounted, 4) << "the left session's loss, told once";
    EXPECT_EQ(countsOf(ledger, nullptr, true).notCounted, 0);
    API_sessionStop();
}

TEST_F(VoteBatchTest, PostFollowsOneRedirectThatKeepsItsMethodAndNoOther)
{
    const std::string moved = "POST /moved/vantry/v1/clicker/session/process\napplication/json\n";
    struct Case {
        const char *replies;
        std::vector<std::string> requests; // those that carry the first batch, in order
    };
    const Case cases[] = {
        { "307", { kEndpoint, moved } },
        { "308", { kEndpoint, moved } },
        // The redirect's own redirect is not followed, and is the answer: the batch is dropped.
        { "307,307", { kEndpoint, moved } },
        { "301", { kEndpoint } },
        { "302", { kEndpoint } },
        { "303", { kEndpoint } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replies);
        resetGateway();
        movira_control_plug();
        VoteReceiver receiver(c.replies);
        const size_t attempts = c.requests.size();
        ASSERT_NO_FATAL_FAILURE(postTwoBatches(receiver, attempts));

        const auto bodies = receiver.bodies();
        const auto metas = receiver.metas();
        for (size_t i = 0; i < attempts; ++i) {
            EXPECT_EQ(metas.at(i), c.requests[i]) << "request " << i;
            EXPECT_EQ(bodies.at(i), bodies.at(0)) << "request " << i;
        }
        EXPECT_EQ(answerText(parse(bodies.at(0)).events.at(0)), "first");
        EXPECT_EQ(metas.at(attempts), kEndpoint);
        EXPECT_EQ(answerText(parse(bodies.at(attempts)).events.at(0)), "second");
    }
}

TEST_F(VoteBatchTest, ServerWithoutAUsablePortPostsToPort80)
{
    const std::string host = ownLoopbackAddress();
    VoteReceiver receiver({}, { "--host", host, "--port", "80" });
    if (receiver.port() == 0)
        GTEST_SKIP() << "port 80 of " << host << " can't be had here";
    const std::string servers[] = { host, host + ":", host + ":(null)", host + ":0", host + ":99999" };
    size_t posted = 0;
    for (const std::string &server : servers) {
        SCOPED_TRACE(server);
        API_sessionStop();
        startSession(server);
        API_pollStart("S", "Q", 1);
        injectAndDeliver({ movira_control_make_vote(1, kRemote, server.c_str()) });
        API_pollStop();
        ASSERT_TRUE(receiver.waitForBodies(++posted));
        EXPECT_EQ(answerText(parse(receiver.bodies().at(posted - 1)).events.at(0)), server);
        EXPECT_EQ(receiver.metas().at(posted - 1), kEndpoint);
    }
}

TEST_F(VoteBatchTest, Port443PostsOverTlsAndRefusesAnUntrustedCertificate)
{
    QTemporaryDir keys;
    const std::string cert = keys.filePath("cert.pem").toStdString();
    const std::string key = keys.filePath("key.pem").toStdString();
    ASSERT_EQ(runProgram({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                  "/CN=" + ownLoopbackAddress(), "-keyout", key, "-out", cert }),
        0);
    VoteReceiver receiver(
        {}, { "--host", ownLoopbackAddress(), "--port", "443", "--tls-cert", cert, "--tls-key", key });
    if (receiver.port() == 0)
        GTEST_SKIP() << "port 443 of " << ownLoopbackAddress() << " can't be had here";

    startSession(receiver.server());
    API_pollStart("S", "Q", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "secret") });
    API_pollStop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!receiver.hasFile("tls-refused") && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    EXPECT_TRUE(receiver.hasFile("tls-refused"))
        << "the gateway must speak TLS on 443 and check the certificate";
    EXPECT_TRUE(receiver.bodies().empty());
}

// A certificate for 127.0.0.1 that the gateway trusts: the TLS library reads SSL_CERT_FILE when the
// gateway makes its TLS context, at its first post over TLS, so it is set before any test runs.
class TrustedCertificate : public ::testing::Environment {
public:
    static std::string certificate() { return s_dir ? s_dir->filePath("trusted.pem").toStdString() : ""; }
    static std::string key() { return s_dir ? s_dir->filePath("trusted-key.pem").toStdString() : ""; }

    void SetUp() override
    {
        s_dir = new QTemporaryDir;
        if (runProgram({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,IP:" + ownLoopbackAddress(),
                "-keyout", key(), "-out", certificate() })
            == 0)
            setenv("SSL_CERT_FILE", certificate().c_str(), 1);
    }

private:
    static inline QTemporaryDir *s_dir = nullptr;
};

[[maybe_unused]] ::testing::Environment *const kTrustedCertificate
    = ::testing::AddGlobalTestEnvironment(new TrustedCertificate);

// A vote post made over TLS never goes on in plain text: a redirect to an http address counts as the reply.
TEST_F(VoteBatchTest, PostOverTlsIsNotRedirectedToPlainHttp)
{
    VoteReceiver receiver("307,307",
        { "--host", ownLoopbackAddress(), "--port", "443", "--tls-cert", TrustedCertificate::certificate(),
            "--tls-key", TrustedCertificate::key() });
    if (receiver.port() == 0)
        GTEST_SKIP() << "port 443 of " << ownLoopbackAddress() << " can't be had here";

    ASSERT_NO_FATAL_FAILURE(postTwoBatchesTo(receiver, receiver.server(), 1));
    EXPECT_EQ(receiver.metas(), std::vector<std::string>(2, kEndpoint))
        << "every request reached the TLS endpoint, none followed the redirect";
    EXPECT_FALSE(receiver.hasFile("tls-refused")) << "a plain-text request reached the TLS port";
    EXPECT_EQ(answerText(parse(receiver.bodies().at(1)).events.at(0)), "second");
}

TEST_F(VoteBatchTest, ClickerMessageCallbackTakesTheBatchesOfSessionsStartedAfterIt)
{
    VoteReceiver receiver;
    CallbackMessages::clear();
    API_registerClickerMessageCallback(&CallbackMessages::take);
    startSession(receiver.server());
    API_pollStart("S", "Q", 1);
    injectAndDeliver({ movira_control_make_vote(1, kRemote, "to the callback") });
    API_pollStop();
    ASSERT_TRUE(CallbackMessages::waitFor(1));
    EXPECT_EQ(answerText(parse(CallbackMessages::all().at(0)).events.at(0)), "to the callback");
    API_sessionStop();

    API_registerClickerMessageCallback(nullptr);
    startSession(receiver.server());
    API_registerClickerMessageCallback(&CallbackMessages::take); // too late for this session
    API_pollStart("S", "Q", 1);
    injectAndDeliver({ movira_control_make_vote(2, kRemote, "to the service") });
    API_pollStop();
    ASSERT_TRUE(receiver.waitForBodies(1));
    const auto bodies = receiver.bodies();
    EXPECT_EQ(answerText(parse(bodies.at(0)).events.at(0)), "to the service")
        << "the first session posted nothing";
    EXPECT_EQ(CallbackMessages::all().size(), 1u);
}

} // namespace
