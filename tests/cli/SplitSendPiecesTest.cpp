// The pieces of a split send that run without a box: the progress line of
// the slowest box, and the start that waits for every box.
#include "cli/SplitSendProgress.h"
#include "cli/SplitSendStart.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace marbek::cli {
namespace {

TEST(SlowestProgress, FollowsTheSlowestBoxAndNeverSaysDoneBeforeAll) {
    SlowestProgress shown(2);
    EXPECT_EQ(shown.Update(0, {0, 0, 100})->percent, 0);
    EXPECT_FALSE(shown.Update(0, {60, 60, 100})) << "box 1 has not begun";
    EXPECT_FALSE(shown.Update(0, {100, 100, 100}));
    const auto slowest = shown.Update(1, {40, 40, 100});
    ASSERT_TRUE(slowest);
    EXPECT_EQ(slowest->percent, 40);
    EXPECT_EQ(slowest->sent, 40U);
    EXPECT_EQ(shown.Update(1, {100, 100, 100})->percent, 100);
}

TEST(StartTogether, StartsOnlyWhenEveryBoxIsReady) {
    StartTogether start(2);
    std::atomic<bool> started{false};
    std::thread box0([&] { started = start.Ready(0, {}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(started) << "box 0 started alone";
    EXPECT_TRUE(start.Ready(1, {}));
    box0.join();
    EXPECT_TRUE(started);
    start.Ended(0);
    start.Ended(1);
}

TEST(StartTogether, ABoxThatEndsUnreadyOrAStopKeepsEveryBoxFromStarting) {
    {
        StartTogether start(2);
        std::thread box1([&] { start.Ended(1); });
        EXPECT_FALSE(start.Ready(0, {}));
        box1.join();
    }
    {
        StartTogether start(2);
        EXPECT_FALSE(start.Ready(0, [] { return true; }));
    }
}

} // namespace
} // namespace marbek::cli
