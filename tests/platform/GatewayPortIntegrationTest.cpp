// The gateway port on the real gateway library over the simulated base station.

#include "gateway/KeloGatewayPort.h"

#include "../gateway/GatewayTestSupport.h"

#include <atomic>

using namespace gatewaytest;

namespace {

std::atomic<int> g_lastKey { -1 };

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

} // namespace
