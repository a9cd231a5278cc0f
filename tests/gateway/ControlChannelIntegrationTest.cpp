// The simulated station's control socket, through which a script plugs the station and
// plays a class's votes while the application runs by hand.

#include "GatewayTestSupport.h"
#include "TestsDir.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <thread>

using namespace gatewaytest;

namespace {

// Drives the simulated station through a Unix-domain socket, with raw lines from talk() or by
// running the Python tool, while the same process calls the gateway's API as the application
// would. A line on the socket changes the station; the gateway finds the station in
// API_isGatewayConnected(), opens it in API_sessionStart(), and hands votes on as JSON messages
// that CallbackMessages collects. Tests that count votes depend on the order: plug, register the
// callback, connect, start the session, open the question, play, wait for delivery, stop. Gateway,
// station and collected messages outlive a test object, so the fixture resets them around each
// test.
class ControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGateway();
        CallbackMessages::clear();
        // A fatal failure here makes GoogleTest skip the test body, so no test talks to a channel
        // that didn't start; TearDown still runs.
        ASSERT_TRUE(movira_control_channel_start(m_path.c_str()));
    }
    void TearDown() override
    {
        // The channel stops before the reset: a line served after it could leave the next test a
        // changed station.
        movira_control_channel_stop();
        resetGateway();
    }

    // The caller owns the returned descriptor and must close it.
    int connectToChannel() const
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address holds a short fixed array, so the copy is bounded and terminated; a longer
        // path would be cut and name another socket.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        // A channel that never answers fails the test rather than holding it.
        const timeval limit { 15, 0 };
        // The limit holds for each read, not for the whole exchange. When it runs out, read
        // returns -1, talk() stops with the replies it has, and the comparison in the test fails.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return fd;
    }

    // Sends the lines on one connection and returns the reply lines.
    std::vector<std::string> talk(const std::string &lines) const
    {
        const int fd = connectToChannel();
        EXPECT_EQ(write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
        // Closing only the sending side tells the channel that no more lines come, while replies
        // can still arrive. The loop below ends when the channel closes its side in turn.
        shutdown(fd, SHUT_WR);
        std::string replies;
        char buffer[4096];
        // A stream keeps no line boundaries, so a reply may arrive in pieces; everything is
        // gathered before it is split.
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            replies.append(buffer, size_t(n));
        close(fd);
        std::vector<std::string> result;
        // For "ok\nerror x\n" the first newline is at 2, giving "ok", and the next search starts
        // at 3. Text after the last newline is left out, so an unfinished reply shows up as a
        // missing line.
        for (size_t start = 0, end; (end = replies.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(replies.substr(start, end - start));
        return result;
    }

    // The script plugs the station in; a session of the type starts on it, its messages collected.
    void plugAndStartSession(int type) const
    {
        // An ASSERT here returns from this helper only; callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that their test stops too.
        ASSERT_EQ(runProgram({ "/usr/bin/python3", m_tool, m_path, "plug" }), 0);
        API_registerClickerMessageCallback(&CallbackMessages::take);
        ASSERT_TRUE(API_isGatewayConnected());
        API_sessionStart(type, "S", "C", "AB", "127.0.0.1:9", nullptr);
    }

    const std::string m_tool = testsPathString("../moviraapi/tools/movira_station.py");
    // Declared before m_path, which is built from it: members are initialised in this order. The
    // directory goes with the fixture, after TearDown has stopped the channel.
    QTemporaryDir m_dir;
    std::string m_path = m_dir.filePath("movira.sock").toStdString();
};

// A class playing its votes keeps its connection for as long as it plays; a key of the instructor's
// remote pressed from another terminal meanwhile is answered at once, not after the class.
TEST_F(ControlChannelTest, ServesSeveralScriptsAtOnce)
{
    const int playing = connectToChannel();
    const std::string first = "status\n";
    ASSERT_EQ(write(playing, first.data(), first.size()), ssize_t(first.size()));
    char reply[512];
    // The reply proves that this connection is being served, not just queued, before the others
    // arrive.
    ASSERT_GT(read(playing, reply, sizeof reply), 0);

    // The first script is still connected and sends nothing now; two others come and go meanwhile.
    const auto began = std::chrono::steady_clock::now();
    // The two scripts race, so unplug may come before or after plug; "ok" is expected in either
    // order.
    std::thread other([this] { EXPECT_EQ(talk("unplug\n"), std::vector<std::string> { "ok" }); });
    EXPECT_EQ(talk("plug\nbogus\n"), (std::vector<std::string> { "ok", "error unknown command" }));
    other.join();
    // Ten seconds is below the 15-second read limit: if the channel served one connection at a
    // time, the others would wait out that limit and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10))
        << "the other scripts waited for the first";

    ASSERT_EQ(write(playing, first.data(), first.size()), ssize_t(first.size()));
    EXPECT_GT(read(playing, reply, sizeof reply), 0) << "the first script is still served";
    close(playing);
}

TEST_F(ControlChannelTest, ScriptPlugsTheStationAndPlaysVotesIntoASession)
{
    ASSERT_EQ(runProgram({ "/usr/bin/python3", m_tool, m_path, "plug" }), 0);
    EXPECT_TRUE(movira_control_is_plugged());

    API_registerClickerMessageCallback(&CallbackMessages::take);
    ASSERT_TRUE(API_isGatewayConnected());
    API_sessionStart(2, "S", "C", "AB", "127.0.0.1:9", nullptr);
    API_pollStart("S", "Q", 1);
    ASSERT_EQ(
        runProgram({ "/usr/bin/python3", m_tool, m_path, "play", "--students", "5", "--seconds", "0" }), 0);
    // The tool's exit doesn't tell whether the gateway has had the votes, so delivery is awaited
    // while the question is still open.
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    API_pollStop();
    ASSERT_TRUE(CallbackMessages::waitForVotes(5));
    EXPECT_EQ(CallbackMessages::votes(), 5u);
}

TEST_F(ControlChannelTest, ScriptAnswersANumericQuestionWithNumbers)
{
    ASSERT_NO_FATAL_FAILURE(plugAndStartSession(2));
    API_pollStart("S", "Q", 2);
    // The tool is offered the letters abcd, yet the votes must be digits: the kind of the open
    // question decides, not the choices.
    ASSERT_EQ(runProgram({ "/usr/bin/python3", m_tool, m_path, "play", "--students", "6", "--choices", "abcd",
                  "--seconds", "0" }),
        0);
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    API_pollStop();
    ASSERT_TRUE(CallbackMessages::waitForVotes(6));
    std::vector<std::string> texts;
    // The label ends with the value's opening quote, so the text starts right after it. For
    // "value":"42" the next quote is two characters on, and substr takes 42.
    const std::string label = R"("student_vote_string.vote_string","value":")";
    // One message can carry several votes, hence the inner search through each.
    for (const std::string &message : CallbackMessages::all())
        for (size_t at = message.find(label); at != std::string::npos; at = message.find(label, at + 1)) {
            const size_t start = at + label.size();
            texts.push_back(message.substr(start, message.find('"', start) - start));
        }
    // Without this count, an empty list would pass the loop below.
    ASSERT_EQ(texts.size(), 6u);
    for (const std::string &text : texts)
        EXPECT_TRUE(!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
            << "a numeric question's vote: " << text;
}

TEST_F(ControlChannelTest, ScriptAnswersEveryQuestionOfTheQuizTheStationRuns)
{
    ASSERT_NO_FATAL_FAILURE(plugAndStartSession(3));
    API_quizStart("", 3);
    ASSERT_EQ(
        runProgram({ "/usr/bin/python3", m_tool, m_path, "play", "--students", "4", "--seconds", "0" }), 0);
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    API_quizStop();
    ASSERT_TRUE(CallbackMessages::waitFor(1));
    // The messages are joined so that the counts don't depend on how the answers are split between
    // them.
    std::string all;
    for (const std::string &message : CallbackMessages::all())
        all += message;
    const auto occurrences = [&all](const std::string &text) {
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    };
    // Quiz answers must not be counted as votes.
    EXPECT_EQ(CallbackMessages::votes(), 0u);
    // The closing quote is part of the search, so 1 can't match a number such as 10. Four students
    // and three questions make twelve answers, four for each number.
    for (const char *number : { "1", "2", "3" })
        EXPECT_EQ(occurrences(std::string(R"("student_quiz_answer_string.quiz_question_num","value":")")
                      + number + '"'),
            4u)
            << "each student answers question " << number;
}

TEST_F(ControlChannelTest, VotesOutsideAQuestionAreDroppedAndSaidToBe)
{
    ASSERT_EQ(talk("plug\n"), std::vector<std::string> { "ok" });
    API_registerClickerMessageCallback(&CallbackMessages::take);
    ASSERT_TRUE(API_isGatewayConnected());
    API_sessionStart(2, "S", "C", "AB", "127.0.0.1:9", nullptr);
    const std::string droppedVote
        = "error dropped: voting is disabled (votes count only while a question is open)";
    const std::string droppedAnswer
        = "error dropped: the station is not quizzing (quiz answers count only during a quiz)";
    // The session is open but no question is: the vote and the quiz answer are refused, while a
    // key press is still accepted.
    EXPECT_EQ(talk("vote 12345670 a\nanswer 12345670 1 1 b\nkey 12345670 1\n"),
        (std::vector<std::string> { droppedVote, droppedAnswer, "ok" }));
    API_pollStart("S", "Q", 1);
    // An open question lets the vote through, but the station is voting, not quizzing, so the
    // answer is still dropped.
    EXPECT_EQ(
        talk("vote 12345670 a\nanswer 12345670 1 1 b\n"), (std::vector<std::string> { "ok", droppedAnswer }));
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
    API_pollStop();
    ASSERT_TRUE(CallbackMessages::waitFor(1)) << "the stop sends the vote";

    // A class playing after the stop: every vote dropped, and the tool says how many.
    const std::string tool = testsPathString("../moviraapi/tools/movira_station.py");
    SpawnedProcess play;
    // The tool's output is compared as a whole, so both streams are collected, whichever one the
    // line is written to.
    play.mergeErrorIntoOutput();
    ASSERT_TRUE(play.start(QStringLiteral("/usr/bin/python3"),
        { QString::fromStdString(tool), QString::fromStdString(m_path), QStringLiteral("play"),
            QStringLiteral("--students"), QStringLiteral("4"), QStringLiteral("--seconds"),
            QStringLiteral("0") }));
    // The output is read before the exit is awaited, so the tool can't block on a full pipe.
    const QByteArray said = play.readAll(QDeadlineTimer(kWaitMs));
    ASSERT_TRUE(play.waitForExit(kWaitMs));
    EXPECT_EQ(play.exitCode(), 0);
    EXPECT_EQ(said, "4 of 4 votes dropped: voting was disabled on the station (no question open)\n");
    API_sessionStop();
    // Once the vote threads have ended, no late message can arrive from them, which makes the
    // count below final.
    ASSERT_TRUE(waitForVoteThreads(false));
    EXPECT_EQ(CallbackMessages::votes(), 1u) << "only the vote while the question was open";
}

TEST_F(ControlChannelTest, EveryLineGetsOneReplyAndBadLinesAreRefused)
{
    // Ten lines go over one connection, so a refused line must not end it or swallow the reply to
    // the next.
    const std::vector<std::string> replies = talk("plug\n"
                                                  "vote 12345670 closed station\n"
                                                  "vote 1234567 short id\n"
                                                  "answer 12345670 x 1 b\n"
                                                  "key 12345670 many\n"
                                                  "frequency maybe\n"
                                                  "dance\n"
        + std::string(10000, 'x')
        + "\n"
          "status\n"
          "unplug\n");
    // Checked fatally because the replies are indexed below.
    ASSERT_EQ(replies.size(), 10u);
    EXPECT_EQ(replies[0], "ok");
    // This line is well formed; it fails because the station is plugged in but no session has
    // opened it.
    EXPECT_EQ(replies[1], "error station not open");
    // The station is closed here too, so the reply shows that the id, seven digits long, is
    // checked first.
    EXPECT_EQ(replies[2], "error remote id must be 8 hexadecimal digits");
    EXPECT_EQ(replies[3], "error expected: answer REMOTE QUIZ NUMBER TEXT");
    EXPECT_EQ(replies[4], "error expected: key REMOTE KEY");
    EXPECT_EQ(replies[5], "error expected clear or busy");
    EXPECT_EQ(replies[6], "error unknown command");
    // The over-long line gets a single reply, and reading resumes after its newline: the status
    // line that follows is understood.
    EXPECT_EQ(replies[7], "error line too long");
    EXPECT_EQ(replies[8],
        R"(ok plugged=1 open=0 state=0 questions=0 mode=-1 frequency="AA" welcome="" line1="" line2="")");
    EXPECT_EQ(replies[9], "ok");
    EXPECT_FALSE(movira_control_is_plugged());
}

} // namespace
