// The progress line of a send, as the command line prints it and the
// window's status line shows it.

#include "app/ProgressText.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

TEST(ProgressText, LineShowsBytesThenRateAndTimeLeftFromWhatRemains) {
    struct Case {
        FrameProgress progress;
        std::uint64_t elapsedMs;
        const char* line;
    };
    const Case cases[] = {
        // Before the first frame is through: no rate, no time left.
        {{0, 0, 1024}, 0, "  0%  0/1024 bytes"},
        {{0, 0, 1024}, 500, "  0%  0/1024 bytes"},
        {{5, 64, 1024}, 0, "  5%  64/1024 bytes"},
        // 512 bytes a second, 512 to go.
        {{50, 512, 1024}, 1000, " 50%  512/1024 bytes  0.5 KB/s  1 s left"},
        // 256 bytes a second, 768 to go.
        {{25, 256, 1024}, 1000, " 25%  256/1024 bytes  0.2 KB/s  3 s left"},
        {{45, 29696, 65536}, 5000, " 45%  29696/65536 bytes  5.8 KB/s  6 s left"},
        {{100, 65536, 65536}, 12800, "100%  65536/65536 bytes  5.0 KB/s  0 s left"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressLineText(c.progress, c.elapsedMs), c.line) << c.line;
    }
}

// The frames begin at the progress at 0: the time before them (the queries,
// the commands) is not in the rate; a tick counter that wraps meanwhile
// still gives the right time.
TEST(ProgressText, TimerCountsFromTheFirstFrameAcrossAWrap) {
    ProgressTimer timer(0xFFFFF000U);
    EXPECT_EQ(timer.Line({0, 0, 1024}, 0xFFFFFE0CU), "  0%  0/1024 bytes");
    EXPECT_EQ(timer.Line({50, 512, 1024}, 0xFFFFFE0CU + 1000U),
              " 50%  512/1024 bytes  0.5 KB/s  1 s left");
}

} // namespace
} // namespace marbek
