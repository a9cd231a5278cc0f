// What the gateway does with each event of the simulated station: which student events
// become votes, the instructor remote's keys, the station's error reports, and the vote
// thread behind a session. Batches are taken by the clicker message callback here.

#include "GatewayTestSupport.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>
#include <thread>

using namespace gatewaytest;

namespace {

const movira_remote_id kRemote = remoteId(0x21, 0x43, 0x65);

class StationEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        endSession();
        CallbackMessages::clear();
        movira_control_plug();
        API_registerClickerMessageCallback(&CallbackMessages::take);
    }
    void TearDown() override { endSession(); }

    // A session's vote thread posts what it holds after the session stops: it must be over before the
    // next case (or test) counts the messages, and before the program ends.
    static void endSession()
    {
        API_sessionStop();
        // The gateway says when its threads have ended (and joins them): the last pass writes the
        // messages this test reads.
        if (MOCK_waitForGatewayThreads(kWaitMs) != 1)
            ADD_FAILURE() << "a vote thread outlived its session";
        resetGateway();
    }

    // Waits until the messages posted so far hold count votes.
    static bool waitForVotes(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (CallbackMessages::votes() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    static void startSession(int sessionType = 2)
    {
        ASSERT_TRUE(API_isGatewayConnected());
        ASSERT_EQ(API_sessionStart(sessionType, "S", "C", "AB", "127.0.0.1:9", nullptr), 1);
    }
};

TEST_F(StationEventsTest, StudentKeyCountsOnlyForMultipleChoiceOrOutsideVoting)
{
    struct Case {
        const char *name;
        int sessionType;
        void (*setUp)();
        bool queued;
    };
    const Case cases[] = {
        { "multiple-choice voting", 2, [] { API_pollStart("S", "Q", 1); }, true },
        { "numeric voting", 2, [] { API_pollStart("S", "Q", 2); }, false },
        { "short-answer voting", 2, [] { API_pollStart("S", "Q", 3); }, false },
        { "quizzing", 3, [] { API_quizStart("", 4); }, true },
        { "after a numeric question stopped", 2,
            [] {
                API_pollStart("S", "Q", 2);
                API_pollStop();
            },
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        startSession(c.sessionType);
        c.setUp();
        injectAndDeliver({ movira_control_make_key(MOVIRA_EVENT_STUDENT_VIRT_KEY, 1, kRemote, 2),
            movira_control_make_vote(2, kRemote, "end") });
        API_pollStop();
        API_quizStop();
        // The key came before the vote, so it has left by the time the vote has.
        ASSERT_TRUE(CallbackMessages::waitForText(R"("value":"end")"));
        std::string messages;
        for (const std::string &message : CallbackMessages::all())
            messages += message;
        EXPECT_EQ(messages.find(R"("eventType":"130")") != std::string::npos, c.queued) << messages;
    }
}

// What a keypad press becomes in each state of the station, as the gateway drives it: a student's vote
// passes only while voting is enabled, a quiz answer only while quizzing; keys pass in any state.
TEST_F(StationEventsTest, StudentAnswersPassOnlyWhileTheStationTakesThem)
{
    constexpr auto queued = MOVIRA_CONTROL_INJECT_QUEUED;
    constexpr auto dropped = MOVIRA_CONTROL_INJECT_DROPPED;
    constexpr auto notOpen = MOVIRA_CONTROL_INJECT_NOT_OPEN;
    struct Case {
        const char *name;
        int sessionType; // 0: no session, the station closed
        void (*setUp)();
        // A vote, a quiz answer, an instructor's key, a student's key.
        movira_control_injection expected[4];
    };
    const Case cases[] = {
        { "no session", 0, [] {}, { notOpen, notOpen, notOpen, notOpen } },
        { "session, no question", 2, [] {}, { dropped, dropped, queued, queued } },
        { "multiple-choice question", 2, [] { API_pollStart("S", "Q", 1); },
            { queued, dropped, queued, queued } },
        { "short-answer question", 2, [] { API_pollStart("S", "Q", 3); },
            { queued, dropped, queued, queued } },
        { "target question (no clicker votes)", 2, [] { API_pollStart("S", "Q", 5); },
            { dropped, dropped, queued, queued } },
        { "question stopped", 2,
            [] {
                API_pollStart("S", "Q", 1);
                API_pollStop();
            },
            { dropped, dropped, queued, queued } },
        { "quiz running", 3, [] { API_quizStart("", 4); }, { dropped, queued, queued, queued } },
        { "quiz stopped", 3,
            [] {
                API_quizStart("", 4);
                API_quizStop();
            },
            { dropped, dropped, queued, queued } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.sessionType != 0)
            startSession(c.sessionType);
        c.setUp();
        const MoviraEventData events[] = { movira_control_make_vote(1, kRemote, "a"),
            movira_control_make_quiz_answer(2, kRemote, 0, 1, "b"),
            movira_control_make_key(MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY, 3, kRemote, 1),
            movira_control_make_key(MOVIRA_EVENT_STUDENT_VIRT_KEY, 4, kRemote, 2) };
        for (size_t i = 0; i < std::size(events); ++i)
            EXPECT_EQ(movira_control_inject_one(&events[i]), c.expected[i]) << "event " << i;
        const size_t taken = size_t(std::count(std::begin(c.expected), std::end(c.expected), queued));
        EXPECT_EQ(movira_control_inject(events, std::size(events)), taken) << "the same, several at once";
        ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    }
}

TEST_F(StationEventsTest, VotesAfterTheQuestionStopsNeverReachTheService)
{
    startSession();
    API_pollStart("S", "Q", 1);
    std::vector<MoviraEventData> votes;
    for (uint32_t i = 0; i < 3; ++i)
        votes.push_back(movira_control_make_vote(i, remoteId(1, 2, uint8_t(i)), "a"));
    ASSERT_EQ(movira_control_inject(votes.data(), votes.size()), 3u);
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    API_pollStop();
    ASSERT_TRUE(waitForVotes(3)) << "the stop sends what was queued";
    // The class goes on pressing after the stop, as it did at 35 votes.
    EXPECT_EQ(movira_control_inject(votes.data(), votes.size()), 0u);
    endSession();
    EXPECT_EQ(CallbackMessages::votes(), 3u);
}

TEST_F(StationEventsTest, InstructorKeysReachTheCallbackAsVirtualKeysOnTheStationThread)
{
    static std::mutex mutex;
    static std::vector<int> codes;
    static std::vector<std::thread::id> threads;
    codes.clear();
    threads.clear();
    API_registerInstructorCallback([](int code) {
        std::lock_guard lock(mutex);
        codes.push_back(code);
        threads.push_back(std::this_thread::get_id());
    });
    startSession();

    const int32_t stationKeys[] = { 1, 2, 3, 4, 5, 129, 130, 131, 132, 133, 134, 6, 0, 128, -1 };
    std::vector<MoviraEventData> events;
    uint32_t time = 0;
    for (int32_t key : stationKeys) {
        ++time;
        events.push_back(
            movira_control_make_key(MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY, time, remoteId(1, 2, time), key));
    }
    injectAndDeliver(events);

    std::lock_guard lock(mutex);
    EXPECT_EQ(codes, (std::vector<int> { 0, 11, 8, 2, 14, 123, 124, 126, 125, 123, 124 }));
    for (std::thread::id id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_TRUE(CallbackMessages::all().empty()) << "keys of the instructor are not votes";
}

TEST_F(StationEventsTest, StationErrorsReachTheErrorCallbackAsPrefixAndBase64)
{
    startSession();
    ErrorLog::install();
    const uint8_t abc[] = { 'a', 'b', 'c' };
    injectAndDeliver(
        { movira_control_make_error(1, MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_DUPLICATE, abc, 3),
            movira_control_make_error(2, MOVIRA_EVENT_DATA_ERROR_NONE, abc, 3),
            movira_control_make_error(3, MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_MALFORMED, abc, 2),
            movira_control_make_error(4, 9, abc, 3), movira_control_make_error(5, -1, abc, 0) });
    EXPECT_EQ(ErrorLog::all(),
        (std::vector<std::string> {
            "MOVIRA_EVENT_DATA_ERROR_PKT_POLL_RESULT_DUPLICATE: YWJj",
            "YWJj",
            "MOVIRA_EVENT_DATA_ERROR_PKT_FRAMING_MALFORMED: YWI=",
            "MOVIRA_EVENT_DATA_ERROR_UNKNOWN: '9': YWJj",
            "MOVIRA_EVENT_DATA_ERROR_UNKNOWN: '-1': ",
        }));
}

TEST_F(StationEventsTest, ErrorDataIsReadNoFurtherThanItsField)
{
    startSession();
    ErrorLog::install();
    std::vector<uint8_t> data(128);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    MoviraEventData event
        = movira_control_make_error(1, MOVIRA_EVENT_DATA_ERROR_PKT_CMD_UNKNOWN, data.data(), 128);
    event.data.error.error_data_len = 5000; // the length field says more than the record holds
    injectAndDeliver({ event });

    const auto texts = ErrorLog::all();
    ASSERT_EQ(texts.size(), 1u);
    const std::string prefix = "MOVIRA_EVENT_DATA_ERROR_PKT_CMD_UNKNOWN: ";
    ASSERT_EQ(texts[0].substr(0, prefix.size()), prefix);
    const QByteArray base64 = QByteArray::fromStdString(texts[0].substr(prefix.size()));
    for (const QByteArray &line : base64.split('\n'))
        EXPECT_LE(line.size(), 73) << "lines of 72 characters and a carriage return";
    EXPECT_TRUE(base64.contains("\r\n"));
    const QByteArray decoded = QByteArray::fromBase64(QByteArray(base64).replace("\r\n", ""));
    EXPECT_EQ(decoded, QByteArray(reinterpret_cast<const char *>(data.data()), 128));
}

TEST_F(StationEventsTest, MockEventGoesTheStationsWay)
{
    startSession();
    API_pollStart("S", "Q", 1);
    const MoviraEventData event = movira_control_make_vote(3, kRemote, "mocked");
    MOCK_clickerEvent(&event);
    MOCK_clickerEvent(nullptr);
    API_pollStop();
    ASSERT_TRUE(CallbackMessages::waitFor(1));
    EXPECT_NE(CallbackMessages::all().at(0).find(R"("value":"mocked")"), std::string::npos);
}

TEST_F(StationEventsTest, SessionRunsTheNamedVoteThreadUntilItStops)
{
    ASSERT_TRUE(waitForVoteThreads(false)) << "no vote thread of an earlier test is left";
    startSession();
    EXPECT_TRUE(waitForVoteThreads(true)) << "\"VoteHandlerThread\" as far as Linux's 15 characters go";
    API_sessionStop();
    EXPECT_TRUE(waitForVoteThreads(false));
}

} // namespace
