#include "retry/RetryBackoff.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

TEST(RetryBackoffTest, PausesDoubleUnderTheCapEachDrawnFromTheUpperHalfOfItsCeiling)
{
    for (uint64_t seed : { 1u, 2u, 99u }) {
        RetryBackoff backoff(1000ms, 30000ms, seed);
        const std::vector<std::chrono::milliseconds> ceilings { 1000ms, 2000ms, 4000ms, 8000ms, 16000ms,
            30000ms, 30000ms, 30000ms };
        for (const auto ceiling : ceilings) {
            EXPECT_EQ(backoff.currentCeiling(), ceiling) << "seed " << seed;
            const auto pause = backoff.next();
            EXPECT_GE(pause, ceiling / 2) << "seed " << seed;
            EXPECT_LE(pause, ceiling) << "seed " << seed;
        }
        backoff.reset();
        EXPECT_EQ(backoff.currentCeiling(), 1000ms);
    }
}

TEST(RetryBackoffTest, ClientsThatLostTheServiceTogetherDoNotComeBackTogether)
{
    RetryBackoff first(1000ms, 30000ms, 7);
    RetryBackoff second(1000ms, 30000ms, 8);
    int apart = 0;
    for (int i = 0; i < 10; ++i)
        apart += first.next() != second.next() ? 1 : 0;
    EXPECT_GT(apart, 5);
}
