/*
 * Pins down two timing rules for reaching a service again: how long a client pauses between
 * attempts, and what wait a Retry-After value asks for. The backoff tests walk one object through
 * successive pauses, reading the ceiling before each draw because next() moves it on. The header
 * test is a table of values read against one fixed time, so no result depends on when it runs.
 */
#include "retry/RetryBackoff.h"
#include "retry/RetryAfter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace std::chrono_literals;

TEST(RetryBackoffTest, PausesDoubleUnderTheCapEachDrawnFromTheUpperHalfOfItsCeiling)
{
    for (uint64_t seed : { 1u, 2u, 99u }) {
        RetryBackoff backoff(1000ms, 30000ms, seed);
        // Doubling 16000 would give 32000, which the cap cuts to 30000; the repeats check that the
        // ceiling then stays there.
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
    // Pauses are whole milliseconds, so two seeds can still draw the same one now and then; more
    // than half of the ten must differ.
    EXPECT_GT(apart, 5);
}

// What a Retry-After asks, read one way by the client's changes and the station's vote posts.
TEST(RetryAfterTest, AWaitIsDeltaSecondsOrAnHttpDateAndNothingElse)
{
    // Sun, 06 Nov 1994 08:49:17 GMT
    const std::chrono::system_clock::time_point now { std::chrono::seconds(784111757) };
    struct Case {
        const char *value;
        long milliseconds;
    };
    // A refused value is -1, which keeps it apart from 0, a wait already over. A date counts from
    // now: 08:49:37 less 08:49:17 is 20 seconds, or 20000.
    const Case cases[] = {
        { "120", 120000 },
        { " 7\t", 7000 },
        { "0", 0 },
        { "1234567890", std::numeric_limits<long>::max() },
        { "Sun, 06 Nov 1994 08:49:37 GMT", 20000 },
        { "Sun, 06 Nov 1994 08:49:17 GMT", 0 },
        { "Thu, 01 Jan 1970 00:00:00 GMT", 0 },
        { "Wed, 31 Dec 1969 23:59:59 GMT", 0 },
        // A leap second is the second after the 59th.
        { "Sun, 06 Nov 1994 08:49:60 GMT", 43000 },
        { "Mon, 06 Nov 1994 08:49:37 GMT", -1 }, // not the date's weekday
        { "Sun, 31 Nov 1994 08:49:37 GMT", -1 }, // a day November lacks
        { "Sun, 06 Nov 1994 24:49:37 GMT", -1 },
        { "Sun, 06 Nov 1994 08:49:61 GMT", -1 },
        { "Sunday, 06-Nov-94 08:49:37 GMT", -1 }, // obsolete forms the service must not send
        { "Sun Nov  6 08:49:37 1994", -1 },
        { "Sun, 06 Nov 1994 08:49:37 UTC", -1 },
        { "-5", -1 },
        { "1.5", -1 },
        { "soon", -1 },
        { "", -1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(retry_after::milliseconds(c.value, now), c.milliseconds) << '"' << c.value << '"';
}
