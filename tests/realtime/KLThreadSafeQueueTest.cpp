// The thread-safe queue: order, empty reads, and many threads at once.
#include "realtime/KLThreadSafeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// The pair of producer and sequence is unique within a run, so a repeated or lost element shows
// from the values alone.
struct Item {
    int producer;
    int sequence;
};

} // namespace

TEST(KLThreadSafeQueueTest, FirstInFirstOut)
{
    KLThreadSafeQueue<Item> queue;
    EXPECT_EQ(queue.peek(), nullptr);
    EXPECT_EQ(queue.deQueue(), nullptr);
    EXPECT_EQ(queue.count(), 0u);

    for (int i = 0; i < 3; ++i)
        queue.enQueue(std::make_shared<Item>(Item { 0, i }));
    queue.enQueue(nullptr); // the queue holds no "nothing" entries
    EXPECT_EQ(queue.count(), 3u);
    // Peeking must leave the element in place: the count stays 3 and the dequeue loop below still
    // starts at 0.
    EXPECT_EQ(queue.peek()->sequence, 0);
    EXPECT_EQ(queue.count(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(queue.deQueue()->sequence, i);
    EXPECT_EQ(queue.deQueue(), nullptr);

    queue.enQueue(std::make_shared<Item>(Item { 0, 9 }));
    queue.removeAllObjects();
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.peek(), nullptr);
}

// Producers and consumers at once: every element comes out exactly once, and each producer's
// elements come out in the order it queued them.
TEST(KLThreadSafeQueueTest, ManyProducersAndConsumers)
{
    constexpr int kProducers = 8;
    constexpr int kConsumers = 4;
    constexpr int kPerProducer = 20000;
    KLThreadSafeQueue<Item> queue;
    std::atomic<int> producing { kProducers };
    // Sized before any thread starts. Each consumer appends only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<Item>> taken(kConsumers);

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                queue.enQueue(std::make_shared<Item>(Item { p, i }));
                if (i % 64 == 0)
                    (void)queue.count(), (void)queue.peek();
            }
            // Counted down after the last enQueue, so zero means that every element has already
            // been queued.
            --producing;
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&, c] {
            for (;;) {
                // Must be read before deQueue. If it were read after a failed deQueue, a producer
                // could queue its last element and finish in between, and the consumer could leave
                // with that element still queued.
                const bool lastChance = producing.load() == 0;
                if (auto item = queue.deQueue())
                    taken[std::size_t(c)].push_back(*item);
                else if (lastChance)
                    return;
                else
                    std::this_thread::yield();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(queue.count(), 0u);
    std::set<std::pair<int, int>> seen;
    for (const auto &items : taken) {
        // Starts at -1 so that sequence 0 passes, and afresh for each consumer, because order
        // between consumers is not recorded.
        std::vector<int> lastOfProducer(kProducers, -1);
        for (const Item &item : items) {
            EXPECT_TRUE(seen.insert({ item.producer, item.sequence }).second) << "taken twice";
            // Within one consumer, a producer's elements keep their order.
            EXPECT_GT(item.sequence, lastOfProducer[std::size_t(item.producer)]);
            lastOfProducer[std::size_t(item.producer)] = item.sequence;
        }
    }
    // 8 * 20000 = 160000 distinct pairs; a smaller set means that elements were lost.
    EXPECT_EQ(seen.size(), std::size_t(kProducers * kPerProducer));
}
