// The low-latency flag of a USB serial adapter. No adapter is to be had
// here, so the driver's flags are a fake; a pseudo-terminal shows the
// system's own answer for a driver without them.
#include "os/SerialLatency.h"

#include "PseudoTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/serial.h>
#endif

namespace marbek {
namespace {

constexpr int kLowLatency = 0x2000; // ASYNC_LOW_LATENCY

// A driver with serial flags, or without, or one that refuses to set them.
class FakeFlags final : public os::SerialFlags {
  public:
    std::optional<int> Get(int) override { return flags; }
    bool Set(int, int value) override {
        if (refuse) {
            return false;
        }
        flags = value;
        ++sets;
        return true;
    }

    std::optional<int> flags;
    bool refuse = false;
    int sets = 0;
};

TEST(SerialLatency, FlagSetAtOpenAndTheOldFlagsRestoredAtClose) {
    FakeFlags driver;
    driver.flags = 0x0040;
    const auto saved = os::EnableLowLatency(3, driver);
    ASSERT_EQ(saved, std::optional<int>(0x0040));
    EXPECT_EQ(driver.flags, std::optional<int>(0x0040 | kLowLatency));
    os::RestoreSerialFlags(3, *saved, driver);
    EXPECT_EQ(driver.flags, std::optional<int>(0x0040));
}

TEST(SerialLatency, NothingToUndoWhereTheDriverHasNoFlagsRefusesOrIsAlreadyFast) {
    FakeFlags none;
    EXPECT_FALSE(os::EnableLowLatency(3, none));

    FakeFlags refusing;
    refusing.flags = 0;
    refusing.refuse = true;
    EXPECT_FALSE(os::EnableLowLatency(3, refusing));

    FakeFlags fast;
    fast.flags = kLowLatency;
    EXPECT_FALSE(os::EnableLowLatency(3, fast));
    EXPECT_EQ(fast.sets, 0);
}

#if defined(__linux__)
TEST(SerialLatency, PseudoTerminalGoesOnSilently) {
    static_assert(ASYNC_LOW_LATENCY == kLowLatency);
    test::PseudoTerminal pty;
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(os::EnableLowLatency(fd));
    ::close(fd);
}
#endif

} // namespace
} // namespace marbek
