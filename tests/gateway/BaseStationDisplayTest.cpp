// The base station's two display lines as each update writes them, read back from the
// simulated station: every question type and mode, counts from 0 to the largest, times
// under and over an hour, texts longer than a line, and the closing texts.

#include "GatewayTestSupport.h"

#include <climits>
#include <functional>

using namespace gatewaytest;

namespace {

// Drives the gateway's display calls against a simulated base station and compares the two
// 16-character lines the station ends up holding. The fixture opens a session on a plugged-in
// station, and a table of cases then runs one update each and checks both lines and the error log.
// Display mode, the last composed lines and the station's own values outlive a single call, so the
// order of calls within a case matters. The remaining tests cover calls that must write nothing,
// reading the lines back, refused writes and the welcome text.
const std::string kBlank(16, ' ');

class BaseStationDisplayTest : public ::testing::Test {
protected:
    // Also called by hand before every table case, so it has to start from a reset rather than
    // rely on TearDown having run.
    void SetUp() override
    {
        resetGateway();
        API_init();
        API_setDisplayMode(2);
        movira_control_plug();
        ASSERT_TRUE(API_isGatewayConnected());
        ASSERT_EQ(API_sessionStart(2, "S", "C", "AB", "127.0.0.1:9", nullptr), 1);
        ErrorLog::install();
        // Comes last so that the commands sent while connecting and starting the session are not
        // counted as a test's own.
        movira_control_clear_calls();
    }
    void TearDown() override { resetGateway(); }

    // Reads what the station holds, not what the gateway composed, so a refused or skipped write
    // shows up as a difference.
    static std::pair<std::string, std::string> lines()
    {
        return { stationValue(MOVIRA_CONFIG_DISPLAY_LINE_1), stationValue(MOVIRA_CONFIG_DISPLAY_LINE_2) };
    }

    // Static, so it can stand in the table as a plain function and be called from lambdas that
    // capture nothing.
    static void multipleChoice() { API_pollingUpdateDisplayMultipleChoice(12, "00:42", 5, 0, 7, 0, 0); }
};

TEST_F(BaseStationDisplayTest, EachUpdateWritesExactlyTheseLines)
{
    struct Case {
        const char *name;
        std::function<void()> update;
        std::string line1;
        std::string line2;
    };
    const Case cases[] = {
        { "multiple choice", multipleChoice, "12     NUM 00:42", "  5  0  7  0  0" },
        { "no votes", [] { API_pollingUpdateDisplayMultipleChoice(0, "00:00", 0, 0, 0, 0, 0); },
            "0      NUM 00:00", "  0  0  0  0  0" },
        { "counts from 100 up show +99",
            [] { API_pollingUpdateDisplayMultipleChoice(9999, "12:34", 150, 99, 100, 9999, 1); },
            "9999   NUM 12:34", "+99 99+99+99  1" },
        { "largest short counts",
            [] {
                API_pollingUpdateDisplayMultipleChoice(SHRT_MAX, "59:59", SHRT_MAX, SHRT_MAX, 1, 0, SHRT_MAX);
            },
            "32767  NUM 59:59", "+99+99  1  0+99" },
        { "the int count shows its first six digits",
            [] { API_pollingUpdateDisplay(1234567, "00:42", 5, 0, 7, 0, 0); }, "123456 NUM 00:42",
            "  5  0  7  0  0" },
        { "largest int counts", [] { API_pollingUpdateDisplay(INT_MAX, "00:42", INT_MAX, 0, 0, 0, 0); },
            "214748 NUM 00:42", "+99  0  0  0  0" },
        { "a time over an hour shows its first five characters",
            [] { API_pollingUpdateDisplayMultipleChoice(3, "1:00:00", 3, 0, 0, 0, 0); },
            "3      NUM 1:00:", "  3  0  0  0  0" },
        { "PCT mode leaves line 2 as it was",
            [] {
                multipleChoice();
                API_setDisplayMode(1);
                API_pollingUpdateDisplayMultipleChoice(13, "00:43", 6, 0, 7, 0, 0);
            },
            "13     PCT 00:43", "  5  0  7  0  0" },
        { "neither mode blanks the mode and line 2",
            [] {
                API_setDisplayMode(3);
                multipleChoice();
            },
            "12         00:42", kBlank },
        { "a mode of 0 or less is ignored",
            [] {
                // Both calls leave mode 2 from the set-up in force, hence NUM and the counts.
                API_setDisplayMode(0);
                API_setDisplayMode(-1);
                multipleChoice();
            },
            "12     NUM 00:42", "  5  0  7  0  0" },
        { "short answer", [] { API_pollingUpdateDisplayShortAnswer(3, "01:05", "yes", 3); },
            "3          01:05", "yes            3" },
        { "short answer without votes", [] { API_pollingUpdateDisplayShortAnswer(0, "00:10", "yes", 0); },
            "0          00:10", "No votes" },
        { "short answer of 13 characters",
            [] { API_pollingUpdateDisplayShortAnswer(5, "00:10", "abcdefghijklm", 2); }, "5          00:10",
            "abcdefghijklm  2" },
        { "short answer of 14 characters",
            [] { API_pollingUpdateDisplayShortAnswer(5, "00:10", "abcdefghijklmn", 2); }, "5          00:10",
            "abcdefghijklmn  " },
        { "short answer of 20 characters",
            [] { API_pollingUpdateDisplayShortAnswer(5, "00:10", "abcdefghijklmnopqrst", 4); },
            "5          00:10", "abcdefghijklmnop" },
        { "short answer counted 150", [] { API_pollingUpdateDisplayShortAnswer(200, "00:10", "yes", 150); },
            "200        00:10", "yes          +99" },
        { "numeric of 20 characters",
            [] { API_pollingUpdateDisplayNumeric(5, "00:10", "abcdefghijklmnopqrst", 4); },
            "5          00:10", "abcdefghijklm  4" },
        { "numeric without votes", [] { API_pollingUpdateDisplayNumeric(0, "00:10", "42", 0); },
            "0          00:10", "No votes" },
        { "UTF-8 answer is cut between characters",
            [] { API_pollingUpdateDisplayShortAnswer(9, "00:10", "ééééééééé", 9); }, "9          00:10",
            "éééééééé" },
        { "UTF-8 numeric answer is cut between characters",
            [] { API_pollingUpdateDisplayNumeric(9, "00:10", "ééééééééé", 9); }, "9          00:10",
            "éééééé   9" },
        { "target", [] { API_pollingUpdateDisplayTarget(7, "00:10"); }, "7          00:10",
            "     TARGET     " },
        { "poll stop after a target question",
            [] {
                // Stopping a poll replaces only the time with dashes; the count of 7 and the
                // TARGET line stay.
                API_pollStart("S", "Q", 5);
                API_pollingUpdateDisplayTarget(7, "00:10");
                API_pollStop();
            },
            "7          --:--", "     TARGET     " },
        { "poll stop after a multiple-choice question",
            [] {
                API_pollStart("S", "Q", 1);
                multipleChoice();
                API_pollStop();
            },
            "12     NUM --:--", "  5  0  7  0  0" },
        { "quiz stop",
            [] {
                multipleChoice();
                API_quizStart("", 5);
                API_quizStop();
            },
            " Session Ended  ", "  5  0  7  0  0" },
        { "quiz in progress",
            [] {
                // Without a started quiz the same update shows Ready to Start, as the next case
                // checks.
                API_quizStart("", 5);
                API_quizzingUpdateDisplay();
            },
            "  In Progress  ", kBlank },
        { "quiz not started", [] { API_quizzingUpdateDisplay(); }, " Ready to Start ", kBlank },
        { "quiz display in PCT mode writes the last composed lines again",
            [] {
                multipleChoice();
                // Changes the station's lines but not the remembered composed ones, which the PCT
                // quiz update then brings back.
                API_setDisplay("other", "text");
                API_setDisplayMode(1);
                API_quizzingUpdateDisplay();
            },
            "12     NUM 00:42", "  5  0  7  0  0" },
        { "quiz display in neither mode",
            [] {
                API_setDisplayMode(4);
                API_quizzingUpdateDisplay();
            },
            kBlank, kBlank },
        { "session stop", [] { API_sessionStop(); }, "Movira System   ", "    USB Base    " },
        { "set display cuts to 16 and leaves an empty line alone",
            [] {
                API_setDisplay("x", "keep");
                API_setDisplay("0123456789abcdefXYZ", "");
            },
            "0123456789abcdef", "keep" },
        { "set display never cuts inside a character", [] { API_setDisplay("abcdefghijklmno€", "€€€€€€"); },
            "abcdefghijklmno", "€€€€€" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh session and mode 2, since earlier cases change the mode, start
        // quizzes or stop the session.
        SetUp();
        c.update();
        EXPECT_EQ(lines(), std::make_pair(c.line1, c.line2));
        EXPECT_TRUE(ErrorLog::all().empty());
    }
}

TEST_F(BaseStationDisplayTest, EmptyLinesOrAClosedStationWriteNothing)
{
    movira_control_clear_calls();
    EXPECT_EQ(API_setDisplay("", ""), 0);
    API_sessionStop();
    // Stopping the session writes its closing texts to the station, so those commands are dropped
    // before the calls that must send none.
    movira_control_clear_calls();
    EXPECT_EQ(API_pollingUpdateDisplayMultipleChoice(12, "00:42", 5, 0, 7, 0, 0), 0);
    EXPECT_EQ(API_setDisplay("a", "b"), 0);
    EXPECT_EQ(API_quizzingUpdateDisplay(), 0);
    EXPECT_EQ(stationCommands(), std::vector<std::string> {});
}

TEST_F(BaseStationDisplayTest, LinesAreReadBackAsLine1LineFeedLine2)
{
    multipleChoice();
    char buffer[64];
    EXPECT_EQ(API_getDisplay(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "12     NUM 00:42\n  5  0  7  0  0");
    // The size includes the terminating null: 6 leaves room for "12" and three spaces.
    API_getDisplay(buffer, 6);
    EXPECT_STREQ(buffer, "12   ");

    // A known text shows that a failed read leaves the caller's buffer untouched.
    std::strcpy(buffer, "kept");
    movira_control_fail_next("movira_config_get", movira_status { MOVIRA_STATUS_FAILURE, 7, 3 });
    EXPECT_EQ(API_getDisplay(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(ErrorLog::all(),
        std::vector<std::string> { "GatewayStatus : API_getDisplay : code 2 err 7 extra 3" });
}

TEST_F(BaseStationDisplayTest, RefusedWriteIsReportedAndTheComposedLinesAreKept)
{
    movira_control_fail_next("movira_config_set", movira_status { MOVIRA_STATUS_FAILURE, 7, 0 });
    EXPECT_EQ(API_pollingUpdateDisplayMultipleChoice(12, "00:42", 5, 0, 7, 0, 0), 0);
    // The log names API_setDisplay because the polling update writes its lines through it.
    EXPECT_EQ(ErrorLog::all(),
        std::vector<std::string> { "GatewayStatus : API_setDisplay : code 2 err 7 extra 0" });
    EXPECT_EQ(lines(), std::make_pair(std::string(), std::string()));

    // In PCT mode the quiz update repeats the composed lines instead of a quiz text, which reveals
    // that they outlived the refusal.
    API_setDisplayMode(1);
    API_quizzingUpdateDisplay(); // writes the kept lines again
    EXPECT_EQ(lines(), std::make_pair(std::string("12     NUM 00:42"), std::string("  5  0  7  0  0")));
}

TEST_F(BaseStationDisplayTest, WelcomeTextKeepsSixteenCharacters)
{
    API_setWelcomeMessage("WELCOME");
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_WELCOME_MESSAGE), "WELCOME");
    API_setWelcomeMessage("");
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_WELCOME_MESSAGE), "WELCOME") << "an empty text changes nothing";
    // The cut falls right after the space that follows the comma, and that sixteenth character is
    // kept.
    API_setWelcomeMessage("QUIZZING TODAY, ALL OF YOU");
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_WELCOME_MESSAGE), "QUIZZING TODAY, ");
}

} // namespace
