// The vote queue between the station's thread and the vote thread: its adaptive wait,
// the early wake-up at the threshold, and passes that take everything.

#include "../../KeloGateway/ThresholdQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Queue = ThresholdQueue<int>;

// The expectations below rest on these arguments: a threshold of 2000 items and a wait factor that
// starts at 1.0 and stays between 1.0 and 4.0.
Queue makeQueue()
{
    return Queue(2000, 2000, 1.0, 4.0);
}

// A stop predicate that never asks for an end, so a pass taken with it ends by its time, the
// threshold or wake().
const auto never = [] { return false; };

TEST(ThresholdQueueTest, WaitFactorFollowsThePassSizesWithinItsBounds)
{
    struct Step {
        size_t passSize;
        // Cumulative: each step starts from the factor the step before it left.
        double factorAfter;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // The ratio is the pass size over 2000. 5000 gives 2.5, which multiplies the factor; 100 gives
    // 0.05, below 0.95, so the factor drops by a fixed 0.9 to 2.25, however small the pass was.
    // 10000 would give 5.0 and is cut to 4.0.
    const Case cases[] = {
        { "5000 raises by 2.5, then 100 lowers by 0.9", { { 5000, 2.5 }, { 100, 2.25 } } },
        { "exactly the threshold changes nothing", { { 2000, 1.0 }, { 5000, 2.5 }, { 2000, 2.5 } } },
        { "0.95 and 1.05 of the threshold change nothing", { { 5000, 2.5 }, { 1900, 2.5 }, { 2100, 2.5 } } },
        { "just over 1.05 multiplies by r", { { 2200, 1.1 } } },
        { "never above 4.0", { { 10000, 4.0 }, { 10000, 4.0 } } },
        { "a huge pass reaches 4.0 at once", { { 40000, 4.0 } } },
        { "never below 1.0",
            { { 100, 1.0 }, { 5000, 2.5 }, { 0, 2.25 }, { 0, 2.025 }, { 0, 1.8225 }, { 0, 1.64025 } } },
        { "small passes lower it by 0.9 each",
            { { 10000, 4.0 }, { 0, 3.6 }, { 0, 3.24 }, { 1, 2.916 }, { 1000, 2.6244 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Queue queue = makeQueue();
        EXPECT_DOUBLE_EQ(queue.waitFactor(), 1.0);
        for (const Step &step : c.steps) {
            queue.adjust_threshold(step.passSize);
            EXPECT_NEAR(queue.waitFactor(), step.factorAfter, 1e-9) << "after a pass of " << step.passSize;
        }
    }

    // Without the lower bound, 50 empty passes would leave about 0.005 (0.9 to the 50th).
    Queue floor = makeQueue();
    for (int i = 0; i < 50; ++i)
        floor.adjust_threshold(0);
    EXPECT_DOUBLE_EQ(floor.waitFactor(), 1.0);
}

TEST(ThresholdQueueTest, PassWaitsTheFactorInMilliseconds)
{
    Queue queue = makeQueue();
    EXPECT_EQ(queue.waitMilliseconds(), 1000);
    queue.adjust_threshold(5000);
    queue.adjust_threshold(100);
    EXPECT_EQ(queue.waitMilliseconds(), 2250);
    // 2.25 times 10 is cut to 4.0, hence 4000.
    queue.adjust_threshold(20000);
    EXPECT_EQ(queue.waitMilliseconds(), 4000);
}

TEST(ThresholdQueueTest, ReachingTheThresholdEndsTheWaitEarly)
{
    Queue queue = makeQueue();
    queue.adjust_threshold(20000); // the longest wait: 4 s
    Queue::Pass pass;
    // Either thread may get ahead: if all 2000 items are in before take() runs, it must not wait
    // at all. The pass is read only after the join, so it needs no lock.
    std::thread taker([&] { pass = queue.take(never); });
    for (int i = 0; i < 2000; ++i)
        queue.enque(i);
    taker.join();
    EXPECT_FALSE(pass.timedOut) << "the 2000th vote must wake the waiting pass";
    EXPECT_EQ(pass.items.size(), 2000u);
}

TEST(ThresholdQueueTest, PassTakesTheWholeListInOrder)
{
    Queue queue = makeQueue();
    for (int i = 0; i < 5000; ++i)
        queue.enque(i);
    const Queue::Pass pass = queue.take(never); // over the threshold: no wait
    ASSERT_EQ(pass.items.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(pass.items[i], i);

    // With an empty list and no stop request, the next take() would otherwise sit out its full
    // wait.
    queue.wake();
    EXPECT_TRUE(queue.take(never).items.empty()) << "the list was left empty";
}

TEST(ThresholdQueueTest, VotesArrivingDuringOneWaitLeaveTogetherWhenItEnds)
{
    Queue queue = makeQueue();
    Queue::Pass pass;
    // Three items stay far below the threshold, so only the fresh queue's 1000 ms can end this
    // pass.
    std::thread taker([&] { pass = queue.take(never); });
    for (int i = 0; i < 3; ++i)
        queue.enque(i);
    taker.join();
    EXPECT_TRUE(pass.timedOut);
    EXPECT_EQ(pass.items, (std::vector<int> { 0, 1, 2 }));
}

TEST(ThresholdQueueTest, WakeUpOrStopRequestIsNotLostWhileNoPassWaits)
{
    Queue queue = makeQueue();
    queue.adjust_threshold(20000);
    queue.enque(7);
    queue.wake(); // comes while the taker is busy elsewhere
    const Queue::Pass woken = queue.take(never);
    EXPECT_FALSE(woken.timedOut);
    EXPECT_EQ(woken.items, std::vector<int> { 7 });

    queue.enque(8);
    // The predicate holds from the start; the pass must still hand over what is queued, or a stop
    // would lose votes.
    const Queue::Pass stopping = queue.take([] { return true; });
    EXPECT_FALSE(stopping.timedOut);
    EXPECT_EQ(stopping.items, std::vector<int> { 8 });
}

} // namespace
