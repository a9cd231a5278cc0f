// The gateway's exported functions against the simulated station: the calls a session
// makes on the station, the station's state machine, firmware and frequency, bad
// arguments and failing station calls. Vote batches go to the clicker message callback.

#include "GatewayTestSupport.h"

#include <functional>
#include <thread>

using namespace gatewaytest;

namespace {

using Calls = std::vector<std::string>;

// Calls the gateway's exported functions against the simulated station and compares the commands
// the station recorded with exact expected lists. commandsOf() narrows such a check to one action,
// and startSession() gives a test an open station in login with the records emptied. What the
// gateway reports goes through plain function pointers into static collectors: errors, vote
// messages and frequency results. Gateway and station state outlives the test object, so the
// fixture resets it before and after. Within a test the checks build on each other: each starts
// from the station state the one before left.
class GatewayInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGateway();
        API_init();
        // The collectors are registered after the reset; tests that call resetGateway() themselves
        // register again the ones they need.
        ErrorLog::install();
        CallbackMessages::clear();
        API_registerClickerMessageCallback(&CallbackMessages::take);
    }
    void TearDown() override { resetGateway(); }

    // Plugs the station in and starts a polling session on it; forgets the calls so far.
    static void startSession(const char *remote = nullptr, const char *sessionId = "S")
    {
        movira_control_plug();
        // A failed ASSERT returns from this helper only and marks the test as failed; the calling
        // test goes on.
        ASSERT_TRUE(API_isGatewayConnected());
        ASSERT_EQ(API_sessionStart(2, sessionId, "C", "AB", "127.0.0.1:9", remote), 1);
        movira_control_clear_calls();
        // Opening the station writes a firmware line to the error log; without this, tests that
        // compare the whole log would find it there.
        ErrorLog::clear();
    }

    // The station commands made by action.
    template <typename Action> static Calls commandsOf(Action &&action)
    {
        // The record is emptied first, so the action is judged alone. Only commands made before it
        // returns are included, and the record of earlier calls is lost.
        movira_control_clear_calls();
        action();
        return stationCommands();
    }
};

TEST_F(GatewayInterfaceTest, SessionMakesTheseCallsOnTheStation)
{
    EXPECT_EQ(
        commandsOf([] { EXPECT_FALSE(API_isGatewayConnected()); }), Calls { "movira_station_enumerate" });
    movira_control_plug();
    EXPECT_EQ(
        commandsOf([] { EXPECT_TRUE(API_isGatewayConnected()); }), Calls { "movira_station_enumerate" });

    EXPECT_EQ(commandsOf([] { API_sessionStart(2, "S", "C", "CD", "127.0.0.1:9", "12345670"); }),
        (Calls { "movira_station_open", "movira_station_fw_rev_get", R"(movira_config_set Frequency="CD")",
            "movira_state_enter_login remote=12345670" }))
        << "the frequency is set before the clickers log in";
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_LOGIN);
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_FREQUENCY), "CD");
    EXPECT_EQ(commandsOf([] { API_setWelcomeMessage("WELCOME"); }),
        Calls { R"(movira_config_set WelcomeMessage="WELCOME")" });

    // A question type with the commands expected when it starts and when it stops.
    struct Question {
        unsigned short type;
        Calls start;
        Calls stop;
    };
    // Types 0 and 1 vote in mode 0, type 2 in mode 1, types 3 and 4 in mode 2. Types 7 and 5 never
    // enter voting, so their stop has no voting to leave and only rewrites the display. The
    // display texts are 16 characters, padding included: seven spaces, NUM, a space and --:-- make
    // 16.
    const Question questions[] = {
        { 0, { "movira_state_enter_voting mode=0" },
            { "movira_state_exit_voting", R"(movira_config_set DisplayLine1="       NUM --:--")" } },
        { 1, { "movira_state_enter_voting mode=0" },
            { "movira_state_exit_voting", R"(movira_config_set DisplayLine1="       NUM --:--")" } },
        { 2, { "movira_state_enter_voting mode=1" },
            { "movira_state_exit_voting", R"(movira_config_set DisplayLine1="       NUM --:--")" } },
        { 3, { "movira_state_enter_voting mode=2" },
            { "movira_state_exit_voting", R"(movira_config_set DisplayLine1="       NUM --:--")" } },
        { 4, { "movira_state_enter_voting mode=2" },
            { "movira_state_exit_voting", R"(movira_config_set DisplayLine1="       NUM --:--")" } },
        { 7, {}, { R"(movira_config_set DisplayLine1="       NUM --:--")" } },
        { 5, {}, { R"(movira_config_set DisplayLine1="           --:--")" } },
    };
    for (const Question &q : questions) {
        SCOPED_TRACE(q.type);
        EXPECT_EQ(commandsOf([&] { API_pollStart("S", "Q", q.type); }), q.start);
        EXPECT_EQ(commandsOf([] { API_pollStop(); }), q.stop);
        // Each row must end in login, or the next one would find the station still voting and send
        // no enter command.
        EXPECT_EQ(movira_control_state(), MOVIRA_STATE_LOGIN);
    }

    EXPECT_EQ(
        commandsOf([] { API_quizStart("", 5); }), Calls { "movira_state_enter_quizzing mode=2 questions=5" });
    EXPECT_EQ(commandsOf([] { API_quizStop(); }),
        (Calls { "movira_state_exit_quizzing", R"(movira_config_set DisplayLine1=" Session Ended  ")" }));

    // The closing text has to be written before the station closes; the order in the list checks
    // that.
    EXPECT_EQ(commandsOf([] { API_sessionStop(); }),
        (Calls { R"(movira_config_set DisplayLine1="Movira System   " DisplayLine2="    USB Base    ")",
            "movira_station_close" }));
    EXPECT_FALSE(movira_control_is_open());

    EXPECT_EQ(commandsOf([] { API_sessionStart(2, "S2", "C", "AB", "127.0.0.1:9", nullptr); }),
        (Calls { "movira_station_open", "movira_station_fw_rev_get", R"(movira_config_set Frequency="AB")",
            "movira_state_enter_login remote=none" }))
        << "a second session after the first";
    // The log hasn't been cleared since SetUp, so it covers the whole test: two openings, two
    // lines. Firmware lines come through the error callback although they are no errors.
    EXPECT_EQ(ErrorLog::all().size(), 2u) << "a firmware line per opening, nothing else";
}

TEST_F(GatewayInterfaceTest, UnpluggingTheOpenStationClosesItAndEndsTheSession)
{
    startSession();
    EXPECT_TRUE(API_isGatewayConnected());
    movira_control_unplug();
    movira_control_clear_calls();
    // The gateway notices the pulled station when it is asked: the connection check fails, and the
    // station is closed in the same call.
    EXPECT_FALSE(API_isGatewayConnected());
    EXPECT_EQ(stationCalls(), (Calls { "movira_station_is_connected", "movira_station_close" }));
    EXPECT_FALSE(movira_control_is_open());

    // The session ended with the station, so the question is refused and nothing but this error is
    // logged.
    API_pollStart("S", "Q", 1);
    EXPECT_EQ(ErrorLog::all(), Calls { "API_pollStart : Invalid attempt to start polling" });
    EXPECT_EQ(commandsOf([] { API_sessionStop(); }), Calls {}) << "the session already ended";
    // The station list found earlier is freed before a new search, since it still describes the
    // pulled station.
    EXPECT_EQ(commandsOf([] { EXPECT_FALSE(API_isGatewayConnected()); }),
        (Calls { "movira_station_enumerate_free", "movira_station_enumerate" }))
        << "looks for stations afresh";
}

TEST_F(GatewayInterfaceTest, SessionStartCases)
{
    startSession();
    // The return value 0 means no new session started; the empty list shows that the running one
    // wasn't touched on the station.
    EXPECT_EQ(commandsOf([] { EXPECT_EQ(API_sessionStart(2, "S", "C", "AB", "h:1", nullptr), 0); }), Calls {})
        << "a running session is left as it is";
    API_sessionStop();

    // Session types 4 and 0 are turned down before the station is opened, even though it is
    // plugged in.
    EXPECT_EQ(commandsOf([] { API_sessionStart(4, "S", "C", "AB", "h:1", nullptr); }), Calls {});
    EXPECT_EQ(commandsOf([] { API_sessionStart(0, "S", "C", "AB", "h:1", nullptr); }), Calls {});

    // A remote id of six digits instead of eight doesn't stop the session: login is entered with
    // 00000000. back() picks the login, which follows the opening commands.
    const Calls sixDigits = commandsOf([] { API_sessionStart(3, "S", "C", "AB", "h:1", "123456"); });
    EXPECT_EQ(sixDigits.back(), "movira_state_enter_login remote=00000000");
    API_sessionStop();

    movira_control_unplug();
    resetGateway();
    ErrorLog::install();
    // With no station the session still starts and its vote thread runs; only questions are
    // refused.
    EXPECT_EQ(API_sessionStart(2, "S", "C", "AB", "h:1", nullptr), 1) << "a session without a station";
    EXPECT_TRUE(waitForVoteThreads(true));
    API_pollStart("S", "Q", 1);
    // The log holds no firmware line, because no station was opened.
    EXPECT_EQ(ErrorLog::all(), Calls { "API_pollStart : Invalid attempt to start polling" });

    movira_control_plug();
    char version[16] = {};
    // Reading the firmware opens the station for the moment and closes it again, all while the
    // session without a station goes on.
    API_getFirmwareVersion(version, sizeof version);
    EXPECT_STREQ(version, "2.10");
    EXPECT_FALSE(movira_control_is_open());
    // The 0 is the answer for a session already running, which proves that the first one survived.
    EXPECT_EQ(API_sessionStart(2, "S", "C", "AB", "h:1", nullptr), 0)
        << "reading the firmware didn't end the session";
}

TEST_F(GatewayInterfaceTest, CleanupEndsTheSessionWhetherOrNotTheStationIsOpen)
{
    for (const bool plugged : { false, true }) {
        SCOPED_TRACE(plugged ? "station open" : "no station");
        resetGateway();
        API_registerClickerMessageCallback(&CallbackMessages::take);
        if (plugged)
            movira_control_plug();
        ASSERT_EQ(API_sessionStart(2, "S1", "C", "AB", "127.0.0.1:9", nullptr), 1);
        EXPECT_EQ(movira_control_is_open(), plugged);
        API_pollStart("S1", "Q1", 1);
        // Wait until the thread exists; otherwise the wait for its end below could succeed before
        // it had begun.
        ASSERT_TRUE(waitForVoteThreads(true));

        // Called with the question and the session still open, so cleanup alone has to end both.
        API_cleanup();
        EXPECT_TRUE(waitForVoteThreads(false)) << "the session's vote thread ends";
        EXPECT_FALSE(movira_control_is_open());

        movira_control_plug();
        ASSERT_EQ(API_sessionStart(2, "S2", "C", "AB", "127.0.0.1:9", nullptr), 1)
            << "a new session starts without a stop first";
        ASSERT_TRUE(waitForVoteThreads(true));
        // The first session's thread has ended by now, so after this clear no message of S1 can
        // mix with those of S2.
        CallbackMessages::clear();
        API_pollStart("S2", "Q2", 1);
        injectAndDeliver({ movira_control_make_vote(1, remoteId(1, 2, 3), "fresh") });
        API_pollStop();
        ASSERT_TRUE(CallbackMessages::waitForText(R"("value":"fresh")"));
        // The vote must carry the new session and question; S1 or Q1 here would mean that cleanup
        // left old state behind.
        const std::string message = CallbackMessages::all().back();
        EXPECT_NE(message.find(R"("sessionId": "S2")"), std::string::npos) << message;
        EXPECT_NE(message.find(R"("questionId": "Q2")"), std::string::npos) << message;
    }
}

TEST_F(GatewayInterfaceTest, SecondQuestionWithoutStopKeepsTheFirstVotingMode)
{
    startSession();
    API_pollStart("S", "Q1", 1);
    // Type 3 alone would enter mode 2, but the station is still voting for Q1, so no command is
    // sent and mode 0 stays.
    EXPECT_EQ(commandsOf([] { API_pollStart("S", "Q2", 3); }), Calls {});
    EXPECT_EQ(movira_control_voting_mode(), MOVIRA_VOTING_MODE_MULTIPLE_CHOICE);
    // Type 5 leaves the voting that Q1 began, without a stop in between.
    EXPECT_EQ(commandsOf([] { API_pollStart("S", "Q3", 5); }), Calls { "movira_state_exit_voting" })
        << "a target question takes no clicker votes";
}

TEST_F(GatewayInterfaceTest, FailingStationCallIsReportedAndChangesNothing)
{
    startSession();
    // The next call of this name fails once with the given status; its three numbers return in the
    // log as code 2, err 4 and extra 99.
    movira_control_fail_next("movira_state_enter_voting", movira_status { MOVIRA_STATUS_FAILURE, 4, 99 });
    API_pollStart("S", "Q", 1);
    EXPECT_EQ(ErrorLog::all(), Calls { "GatewayStatus : enableVoting : code 2 err 4 extra 99" });
    // A retry sends the command again. Had the failed call been counted as voting, the list would
    // be empty, as for a second question without a stop.
    EXPECT_EQ(commandsOf([] { API_pollStart("S", "Q", 1); }), Calls { "movira_state_enter_voting mode=0" })
        << "the gateway didn't count itself as voting";

    ErrorLog::clear();
    // The extra value is the largest 64-bit unsigned number, so a signed conversion on the way to
    // the log would print -1.
    movira_control_fail_next(
        "movira_station_close", movira_status { MOVIRA_STATUS_FAILURE, 7, 18446744073709551615u });
    API_sessionStop();
    EXPECT_EQ(
        ErrorLog::all(), Calls { "GatewayStatus : closeStation : code 2 err 7 extra 18446744073709551615" });
}

TEST_F(GatewayInterfaceTest, NullArgumentsAreReportedAndDoNothing)
{
    startSession();
    struct Case {
        const char *expected;
        std::function<void()> call;
    };
    // An open station and a running session are in place, so silence can't be put down to a
    // missing station. The API_sessionStart rows still report the parameter, which shows that
    // arguments are checked before the running session is.
    const Case cases[] = {
        { "API_sessionStart : Invalid Parameter",
            [] { API_sessionStart(2, nullptr, "C", "AB", "h:1", nullptr); } },
        { "API_sessionStart : Invalid Parameter",
            [] { API_sessionStart(2, "S", nullptr, "AB", "h:1", nullptr); } },
        { "API_sessionStart : Invalid Parameter",
            [] { API_sessionStart(2, "S", "C", nullptr, "h:1", nullptr); } },
        { "API_sessionStart : Invalid Parameter",
            [] { API_sessionStart(2, "S", "C", "AB", nullptr, nullptr); } },
        { "API_pollStart : Invalid Parameter", [] { API_pollStart("S", nullptr, 1); } },
        { "API_quizStart : Invalid Parameter - numQuestions", [] { API_quizStart("", 0); } },
        { "API_setFrequency : Invalid Parameter", [] { API_setFrequency(nullptr); } },
        { "API_getFrequency : Invalid Parameter", [] { API_getFrequency(nullptr, 8); } },
        { "API_checkFrequency : Invalid Parameter", [] { API_checkFrequency(nullptr, [](int) {}); } },
        { "API_setWelcomeMessage : Invalid Parameter", [] { API_setWelcomeMessage(nullptr); } },
        { "API_getFirmwareVersion : Invalid Parameter", [] { API_getFirmwareVersion(nullptr, 8); } },
        { "API_getDisplay : Invalid Parameter", [] { API_getDisplay(nullptr, 8); } },
        { "API_setDisplay : Invalid Parameter", [] { API_setDisplay(nullptr, "x"); } },
        { "API_setDisplay : Invalid Parameter", [] { API_setDisplay("x", nullptr); } },
        { "API_pollingUpdateDisplay : Invalid Parameter",
            [] { API_pollingUpdateDisplay(1, nullptr, 1, 1, 1, 1, 1); } },
        { "API_pollingUpdateDisplayMultipleChoice : Invalid Parameter",
            [] { API_pollingUpdateDisplayMultipleChoice(1, nullptr, 1, 1, 1, 1, 1); } },
        { "API_pollingUpdateDisplayShortAnswer : Invalid Parameter",
            [] { API_pollingUpdateDisplayShortAnswer(1, nullptr, "a", 1); } },
        { "API_pollingUpdateDisplayShortAnswer : Invalid Parameter",
            [] { API_pollingUpdateDisplayShortAnswer(1, "00:01", nullptr, 1); } },
        { "API_pollingUpdateDisplayNumeric : Invalid Parameter",
            [] { API_pollingUpdateDisplayNumeric(1, "00:01", nullptr, 1); } },
        { "API_pollingUpdateDisplayTarget : Invalid Parameter",
            [] { API_pollingUpdateDisplayTarget(1, nullptr); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // Cleared for each row, so that exactly one line per call is required.
        ErrorLog::clear();
        EXPECT_EQ(commandsOf(c.call), Calls {}) << "nothing reached the station";
        EXPECT_EQ(ErrorLog::all(), Calls { c.expected });
    }
    API_registerError(nullptr);
    for (const Case &c : cases)
        c.call(); // without an error callback: nothing at all, and no crash
}

TEST_F(GatewayInterfaceTest, FirmwareVersionForEachStationKind)
{
    struct Case {
        movira_fw_rev firmware;
        const char *version;
        const char *openingLine;
    };
    // The four numbers are two major and minor pairs. The 900 MHz kind reports both and gives the
    // second as its version: 1, 4, 2, 10 becomes usb 1.04, baseband 2.10 and version 2.10. The 2.4
    // GHz kind uses the first pair, 3 and 7, as 3.07, with the minor padded to two digits. An
    // unknown kind gives ?.? whatever its numbers.
    const Case cases[] = {
        { { MOVIRA_FIRMWARE_900MHZ, 1, 4, 2, 10 }, "2.10",
            "Movira Firmware <900MHZ> : usb [1.04] baseband [2.10]" },
        { { MOVIRA_FIRMWARE_2_4GHZ, 3, 7, 0, 0 }, "3.07", "Movira Firmware <2.4GHZ> : [3.07]" },
        { { 9, 3, 7, 5, 5 }, "?.?", "Movira Firmware <Unknown> : ?.?" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // Each kind starts from a fresh gateway, so the enumeration and the opening show up in
        // every row.
        resetGateway();
        ErrorLog::install();
        movira_control_plug();
        movira_control_set_firmware(c.firmware);
        char version[128] = {};
        EXPECT_EQ(commandsOf([&] { API_getFirmwareVersion(version, sizeof version); }),
            (Calls { "movira_station_enumerate", "movira_station_open", "movira_station_fw_rev_get",
                "movira_station_close" }))
            << "a closed station opens for the read and closes again";
        EXPECT_STREQ(version, c.version);
        EXPECT_EQ(ErrorLog::all(), Calls { c.openingLine });
    }

    // With nothing plugged in, the caller gets a text to show instead of a version.
    resetGateway();
    char version[128] = {};
    API_getFirmwareVersion(version, sizeof version);
    EXPECT_STREQ(version, "Base Not Connected");

    movira_control_plug();
    ErrorLog::install();
    // Opening the station reads the firmware itself, so this one failure is logged twice: as a
    // failed status of the opening and as a missing version.
    movira_control_fail_next("movira_station_fw_rev_get", movira_status { MOVIRA_STATUS_FAILURE, 7, 0 });
    API_getFirmwareVersion(version, sizeof version);
    EXPECT_EQ(ErrorLog::all(),
        (Calls { "GatewayStatus : openStation : code 2 err 7 extra 0",
            "Failed to get firmware version : err = 7" }));
}

TEST_F(GatewayInterfaceTest, TextsAreCopiedOutWithinTheGivenSize)
{
    startSession();
    char buffer[8];
    // The buffer is filled with x and has no terminator, so every byte the gateway writes can be
    // told from one it left alone.
    const auto fill = [&] { std::fill(std::begin(buffer), std::end(buffer), 'x'); };
    const std::string untouched(8, 'x');

    fill();
    API_getFirmwareVersion(buffer, 3);
    // With room for 3, the version 2.10 is cut to two characters and a terminator, and the fourth
    // byte stays x. The explicit length is needed because the expected text contains a zero byte.
    EXPECT_EQ(std::string(buffer, 4), std::string("2.\0x", 4));
    // A size of zero or less must not be taken for a large unsigned one, which would write past
    // the buffer.
    for (int size : { 0, -1, -100 }) {
        SCOPED_TRACE(size);
        fill();
        API_getFirmwareVersion(buffer, size);
        API_getFrequency(buffer, size);
        API_getDisplay(buffer, size);
        EXPECT_EQ(std::string(buffer, 8), untouched) << "no room: nothing written";
    }

    fill();
    // Two bytes hold one character of the frequency AB and the terminator.
    API_getFrequency(buffer, 2);
    EXPECT_EQ(std::string(buffer, 3), std::string("A\0x", 3));
    API_getFrequency(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "AB");
    movira_control_fail_next("movira_config_get", movira_status { MOVIRA_STATUS_FAILURE, 7, 0 });
    API_getFrequency(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "??");
    // The only entry, so cutting a text and refusing a size without room are not logged.
    EXPECT_EQ(ErrorLog::all(), Calls { "GatewayStatus : API_getFrequency : code 2 err 7 extra 0" });

    API_sessionStop();
    fill();
    // API_getFirmwareVersion is not among these calls, since it would open the closed station by
    // itself.
    API_getFrequency(buffer, sizeof buffer);
    API_getDisplay(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, 8), untouched) << "no open station: nothing written";
}

TEST_F(GatewayInterfaceTest, SetFrequencyLeavesVotingOrLoginFirst)
{
    startSession();
    // A frequency is two characters; one or three are ignored without a command and, as the last
    // check shows, without an error.
    EXPECT_EQ(commandsOf([] {
        API_setFrequency("A");
        API_setFrequency("ABC");
    }),
        Calls {});
    // Login is left before the new frequency is written. Writing it first would change the order
    // in the list.
    EXPECT_EQ(commandsOf([] { API_setFrequency("BC"); }),
        (Calls { "movira_state_exit_login", R"(movira_config_set Frequency="BC")" }));
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_FREQUENCY), "BC");

    API_pollStart("S", "Q", 1);
    // With a question open, voting is what has to be left, and one exit is enough.
    EXPECT_EQ(commandsOf([] { API_setFrequency("DD"); }),
        (Calls { "movira_state_exit_voting", R"(movira_config_set Frequency="DD")" }));
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_FREQUENCY), "DD");
    EXPECT_TRUE(ErrorLog::all().empty());
}

// Results of frequency checks and the threads they came on.
struct FrequencyResults {
    // Static because the callback is a plain function pointer. It may run on the station's thread
    // or inside the call itself, so it takes the lock and notes which; an entry of onCaller
    // belongs to the result at the same index.
    static void take(int result)
    {
        std::lock_guard lock(mutex);
        results.push_back(result);
        onCaller.push_back(std::this_thread::get_id() == caller);
    }
    // Also remembers the current thread as the caller, so it must run on the thread that makes the
    // checks, before the first of them.
    static void clear()
    {
        std::lock_guard lock(mutex);
        results.clear();
        onCaller.clear();
        caller = std::this_thread::get_id();
    }
    static inline std::mutex mutex;
    static inline std::vector<int> results;
    static inline std::vector<bool> onCaller;
    static inline std::thread::id caller;
};

TEST_F(GatewayInterfaceTest, FrequencyCheckAnswersThroughItsCallback)
{
    FrequencyResults::clear();
    movira_control_plug();
    API_checkFrequency("AB", nullptr);
    EXPECT_FALSE(movira_control_is_open()) << "nothing without a callback";

    API_checkFrequency("CD", &FrequencyResults::take); // opens the station, which stays open
    // Each answer is awaited before the next step, or the change to a busy frequency could affect
    // the first check and the results could come out of order.
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    movira_control_set_frequency_clear(false);
    API_checkFrequency("CD", &FrequencyResults::take);
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    movira_control_fail_next("movira_station_check_frequency", movira_status { MOVIRA_STATUS_FAILURE, 4, 0 });
    API_checkFrequency("CD", &FrequencyResults::take);
    // No check is pending here, as the failed one has answered already; pulling the station itself
    // brings the fourth result.
    movira_control_unplug();
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    {
        // The inner block lets go of the lock before FrequencyResults::clear() takes it again; a
        // std::mutex can't be locked twice by one thread.
        std::lock_guard lock(FrequencyResults::mutex);
        // In order: 1000 for a clear frequency, 1001 for a busy one, 1004 for the call that failed
        // and 1002 for the unplugging. Only 1004 comes on the caller's thread, before the check
        // returns.
        EXPECT_EQ(FrequencyResults::results, (std::vector<int> { 1000, 1001, 1004, 1002 }));
        EXPECT_EQ(FrequencyResults::onCaller, (std::vector<bool> { false, false, true, false }));
    }

    EXPECT_FALSE(API_isGatewayConnected()) << "the pulled station closes";
    FrequencyResults::clear();
    startSession(); // the station is in login now
    API_checkFrequency("AB", &FrequencyResults::take);
    std::lock_guard lock(FrequencyResults::mutex);
    // In login the check is turned down with 1003 inside the call, so there is no delivery to wait
    // for.
    EXPECT_EQ(FrequencyResults::results, std::vector<int> { 1003 });
    EXPECT_EQ(FrequencyResults::onCaller, std::vector<bool> { true });
}

TEST_F(GatewayInterfaceTest, StationLeftOpenIsReopenedForTheNewSessionsVotes)
{
    // A session whose station was pulled out leaves its vote handler running; a frequency
    // check then opens the station with that handler as the events' user data.
    startSession(nullptr, "S1");
    movira_control_unplug();
    EXPECT_FALSE(API_isGatewayConnected());
    movira_control_plug();
    EXPECT_TRUE(API_isGatewayConnected());
    // A lambda without captures is needed for the function pointer, and it can reach a static
    // without capturing it. Atomic because the key may be delivered on another thread.
    static std::atomic<int> keys { 0 };
    keys = 0; // the counter outlives one run of the test
    API_registerInstructorCallback([](int) { ++keys; });
    // Opens the station without a session and leaves it open, which is the state that the new
    // session has to deal with.
    API_checkFrequency("AB", [](int) {});
    ASSERT_TRUE(movira_control_is_open());
    injectAndDeliver({ movira_control_make_key(MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY, 1, remoteId(1, 2, 3), 1) });
    EXPECT_EQ(keys, 1) << "the instructor's keys work without a session too";

    movira_control_clear_calls();
    ASSERT_EQ(API_sessionStart(2, "S2", "C", "AB", "127.0.0.1:9", nullptr), 1);
    const Calls calls = stationCommands();
    // Guards the two indexed reads below; later commands are left open.
    ASSERT_GE(calls.size(), 2u);
    // Closing and opening again replaces the handler given at the first opening. Kept open, the
    // station would go on sending votes to the handler of S1.
    EXPECT_EQ(calls[0], "movira_station_close");
    EXPECT_EQ(calls[1], "movira_station_open");

    // The new session's vote thread must be running before its vote is sent.
    ASSERT_TRUE(waitForVoteThreads(true));
    API_pollStart("S2", "Q", 1);
    injectAndDeliver({ movira_control_make_vote(1, remoteId(1, 2, 3), "after") });
    API_pollStop();
    ASSERT_TRUE(CallbackMessages::waitForText(R"("value":"after")"));
    // Only the message with this vote is judged, as others may have been collected too. Its
    // session must be S2; S1 would mean the old handler took it.
    for (const std::string &message : CallbackMessages::all()) {
        if (message.find(R"("value":"after")") != std::string::npos) {
            EXPECT_NE(message.find(R"("sessionId": "S2")"), std::string::npos) << message;
        }
    }
}

} // namespace
