// The gateway port on the real gateway library over the simulated base station.

#include "gateway/KeloGatewayPort.h"

#include "../gateway/GatewayTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>

using namespace gatewaytest;

namespace {

// Drives the port against the gateway code, with a simulated base station in place of the
// hardware. Calls go down through the port, and their effect is read from the station's state and
// configuration; votes and keys are injected at the station and come back up through callbacks.
// Gateway state outlives a single test, so the fixture resets it before and after each one. The
// journal test works without a plugged station: it writes a vote file itself and counts how often
// the port opens it.
std::atomic<int> g_lastKey { -1 };

// A free function has no object to keep its result in, so it leaves the key in the atomic, which
// can be read even if the call came from another thread.
void keyPressed(int keyCode)
{
    g_lastKey = keyCode;
}

class GatewayPortIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGateway();
        API_init();
        // Messages left by an earlier test are dropped before the callback is registered, so a
        // later wait for a text can only match one from this test.
        CallbackMessages::clear();
        API_registerClickerMessageCallback(&CallbackMessages::take);
    }
    void TearDown() override { resetGateway(); }

    KeloGatewayPort port;
};

TEST_F(GatewayPortIntegrationTest, DrivesTheStationThroughAPollingSession)
{
    EXPECT_FALSE(port.isGatewayConnected());
    EXPECT_EQ(port.firmwareVersion(), "Base Not Connected");
    movira_control_plug();
    ASSERT_TRUE(port.isGatewayConnected());
    EXPECT_FALSE(port.firmwareVersion().isEmpty());

    // The fourth argument, CD, must arrive at the station as its frequency, which is checked
    // below.
    ASSERT_EQ(port.sessionStart(2, "S", "C", "CD", "127.0.0.1:9", QString()), 1);
    port.setWelcomeMessage("WELCOME");
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_LOGIN);
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_FREQUENCY), "CD");
    EXPECT_EQ(stationValue(MOVIRA_CONFIG_WELCOME_MESSAGE), "WELCOME");

    port.pollStart("S", "Q1", 1);
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_VOTING);
    injectAndDeliver({ movira_control_make_vote(1, remoteId(1, 2, 3), "b") });
    port.pollingUpdateDisplayMultipleChoice(1, "00:05", 0, 1, 0, 0, 0);
    EXPECT_NE(stationValue(MOVIRA_CONFIG_DISPLAY_LINE_1).find("00:05"), std::string::npos);
    port.pollStop();
    // The message may come after pollStop() has returned, so the test waits for it. Q1 is the
    // question id given to pollStart().
    EXPECT_TRUE(CallbackMessages::waitForText("Q1")) << "the vote went out under its question";

    port.sessionStop();
    EXPECT_FALSE(movira_control_is_open());
}

TEST_F(GatewayPortIntegrationTest, InstructorKeysAndQuizzing)
{
    movira_control_plug();
    ASSERT_TRUE(port.isGatewayConnected());
    ASSERT_EQ(port.sessionStart(3, "S", "C", "AB", "127.0.0.1:9", "12345670"), 1);
    port.registerInstructorCallback(&keyPressed);
    // No key has been seen yet, so the 11 expected below can only come from the injected event,
    // whose own value is 2: the code is translated on its way up.
    g_lastKey = -1;
    injectAndDeliver({ movira_control_make_key(MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY, 1, remoteId(1, 2, 3), 2) });
    EXPECT_EQ(g_lastKey, 11) << "the remote's B key reaches the registered function";
    port.quizzingUpdateDisplay();
    port.quizStart(QString(), 5);
    EXPECT_EQ(movira_control_state(), MOVIRA_STATE_QUIZZING);
    EXPECT_EQ(movira_control_quiz_question_count(), 5);
    port.quizStop();
    EXPECT_NE(movira_control_state(), MOVIRA_STATE_QUIZZING);
    port.sessionStop();
}

// A session's written-down batches come from one read of its journal, however big (the port once asked the
// gateway for their length, then for their text, and the gateway read the file at each call); a journal that
// cannot be read is not one without votes.
TEST_F(GatewayPortIntegrationTest, AJournalIsReadOnceForItsBatches)
{
    QTemporaryDir folder;
    port.setVoteJournal(folder.path());
    // The port finds a journal by its session id, so the file must be named after S1 to be read.
    const QString path = folder.filePath(QStringLiteral("S1.votejournal"));
    QByteArray text;
    for (int n = 1; n <= 3000; ++n)
        text += "{\"vote\":" + QByteArray::number(n)
            + ",\"of\":\"p\",\"sessionId\":\"S1\",\"server\":\"h:1\",\"sessionOther\":\"C\",\"sessionType\":"
              "2,"
              "\"questionId\":\"Q1\",\"questionType\":1,\"event\":\"{}\"}\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
    file.close();
    // Non-blocking, so the read loop below ends once the events are used up instead of hanging.
    // The watch is added after the file was written and closed, which keeps the test's own open
    // out of the count.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Each open with its close: the kernel folds two opens in a row, unread, into one.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE), 0);

    const std::optional<QByteArray> batches = port.journalBatches(QStringLiteral("S1"));
    ASSERT_TRUE(batches);
    const QJsonArray read = QJsonDocument::fromJson(*batches).array();
    // A batch holds at most 2000 votes here, so the 3000 lines split into 2000 and 1000.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).toObject().value(QStringLiteral("votes")).toInt(), 2000);
    EXPECT_EQ(read.at(1).toObject().value(QStringLiteral("votes")).toInt(), 1000);
    int opens = 0;
    alignas(inotify_event) char buffer[4096];
    // One read can return several events of varying size, so the inner loop steps by the header
    // plus the length of the name that follows it. Close events are passed over and add 0 to the
    // count.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    EXPECT_EQ(opens, 1);

    EXPECT_EQ(port.journalBatches(QStringLiteral("none")), QByteArray("[]")) << "nothing written down";
    ASSERT_TRUE(QFile::remove(path));
    // A folder in the journal's place exists but cannot be read as a file, even by root. The
    // result is then an empty optional, unlike the "[]" of a session with no journal.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("S1.votejournal")));
    EXPECT_FALSE(port.journalBatches(QStringLiteral("S1"))) << "there, and not a file that can be read";
    port.setVoteJournal(QString());
}

} // namespace
