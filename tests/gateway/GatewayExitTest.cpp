// A process that ends with a station session open lets the vote thread send its last
// batch and end before the libraries go away (checked under the sanitizers too).

#include "GatewayTestSupport.h"

#include <cstdio>
#include <cstdlib>

using namespace gatewaytest;

namespace {

TEST(GatewayExitTest, ProcessEndingWithASessionOpenLetsTheVoteThreadFinishFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            resetGateway();
            movira_control_plug();
            API_registerClickerMessageCallback([](const char *json) {
                std::fprintf(stderr, "last batch of %zu bytes\n", std::strlen(json));
            });
            API_isGatewayConnected();
            API_sessionStart(2, "S", "C", "AB", "127.0.0.1:9", nullptr);
            API_pollStart("S", "Q", 1);
            std::vector<MoviraEventData> votes;
            for (uint32_t i = 0; i < 500; ++i)
                votes.push_back(movira_control_make_vote(i, remoteId(1, 2, 3), "a"));
            movira_control_inject(votes.data(), votes.size());
            movira_control_wait_delivered(kWaitMs);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "last batch of [0-9]+ bytes");
}

} // namespace
