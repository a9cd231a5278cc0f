// The clock behind VantryDate::now(): set by tests, then given back to the system.
#include "ScopedClock.h"
#include "core/VantryDate.h"

#include <gtest/gtest.h>

#include <thread>

TEST(VantryDateClock, ATestSetsTheTimeMovesItAndGivesTheSystemClockBack)
{
    const VantryDate systemBefore = VantryDate::now();
    {
        ScopedClock clock(VantryDate(1'000'000.25));
        EXPECT_EQ(VantryDate::now(), VantryDate(1'000'000.25));
        clock.advance(1.5);
        EXPECT_EQ(VantryDate::now(), VantryDate(1'000'001.75));
        // The same time on every thread.
        VantryDate seenElsewhere;
        std::thread([&] { seenElsewhere = VantryDate::now(); }).join();
        EXPECT_EQ(seenElsewhere, VantryDate(1'000'001.75));
    }
    const VantryDate systemAfter = VantryDate::now();
    EXPECT_GE(systemAfter, systemBefore);
    EXPECT_LT(systemAfter.timeIntervalSince1970() - systemBefore.timeIntervalSince1970(), 60.0);
}

TEST(VantryDateClock, AClockMayReplaceItselfWhileItRuns)
{
    VantryDate::setClock([] {
        VantryDate::setClock({}); // gives the system clock back from inside the call
        return VantryDate(42);
    });
    EXPECT_EQ(VantryDate::now(), VantryDate(42));
    EXPECT_GT(VantryDate::now(), VantryDate(1e9)); // the system's again
}
