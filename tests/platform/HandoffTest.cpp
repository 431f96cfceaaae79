#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/Handoff.h"

namespace nolvi {
namespace {

TEST(BoundedQueueTest, KeepsTheNewestInOrderAndCountsWhatItDropped) {
    BoundedQueue<int> q(11);
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(q.Push(i));
    EXPECT_FALSE(q.Push(11));
    EXPECT_FALSE(q.Push(12));
    EXPECT_EQ(q.Size(), 11u);
    EXPECT_EQ(q.Dropped(), 2u);
    EXPECT_EQ(q.Pop(), 2);
    const std::vector<int> rest = q.Drain();
    ASSERT_EQ(rest.size(), 10u);
    EXPECT_EQ(rest.front(), 3);
    EXPECT_EQ(rest.back(), 12);
    EXPECT_EQ(q.Pop(), std::nullopt);
}

TEST(LatestValueTest, ATakeGetsTheNewestOnce) {
    LatestValue<std::string> v;
    EXPECT_EQ(v.Take(), std::nullopt);
    v.Set("a");
    v.Set("b");
    EXPECT_EQ(v.Take(), "b");
    EXPECT_FALSE(v.HasValue());
    EXPECT_EQ(v.Take(), std::nullopt);
}

// A receive thread pushing while the main thread drains: nothing torn, order kept, the bound held
// (run under the tsan preset as well).
TEST(HandoffThreadTest, AReceiveThreadHandsOverWhileTheMainThreadDrains) {
    constexpr int kPackets = 20000;
    BoundedQueue<std::vector<int>> queue(11);
    LatestValue<std::vector<int>> latest;
    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int i = 0; i < kPackets; ++i) {
            queue.Push(std::vector<int>(8, i));
            latest.Set(std::vector<int>(8, i));
        }
        done = true;
    });
    int lastSeen = -1;
    int lastLatest = -1;
    auto check = [&](const std::vector<int>& packet, int& last) {
        ASSERT_EQ(packet.size(), 8u);
        for (int x : packet) ASSERT_EQ(x, packet.front());
        ASSERT_GT(packet.front(), last);
        last = packet.front();
    };
    for (;;) {
        const bool finished = done.load();
        ASSERT_LE(queue.Size(), 11u);
        for (const auto& p : queue.Drain()) check(p, lastSeen);
        if (auto p = latest.Take()) check(*p, lastLatest);
        if (finished && queue.Size() == 0 && !latest.HasValue()) break;
    }
    receiver.join();
    EXPECT_EQ(lastSeen, kPackets - 1);
    EXPECT_EQ(lastLatest, kPackets - 1);
}

}  // namespace
}  // namespace nolvi
