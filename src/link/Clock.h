#pragma once

#include <cstdint>

namespace marbek {

// Time as the link sees it: the pauses of the poll and the reset pulse, and
// the millisecond counter of the download time. Tests drive a clock of their
// own so that no test waits for real.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual void SleepMs(std::uint32_t ms) = 0;
    // Milliseconds since an arbitrary start; wraps like a 32-bit tick counter.
    [[nodiscard]] virtual std::uint32_t TickMs() = 0;
};

// The machine's monotonic clock.
class SystemClock final : public Clock {
  public:
    void SleepMs(std::uint32_t ms) override;
    [[nodiscard]] std::uint32_t TickMs() override;
};

} // namespace marbek
