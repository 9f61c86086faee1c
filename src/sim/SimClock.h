#pragma once

#include "link/Clock.h"

#include <cstdint>

namespace marbek::sim {

// A clock that only moves when told to: SleepMs returns at once after moving
// the time on by ms, so a test that waits 6 seconds for a verify takes no
// real time and every wait can be checked to the millisecond. Starts at 0.
class SimClock final : public marbek::Clock {
  public:
    void SleepMs(std::uint32_t ms) override { nowMs_ += ms; }
    // The low 32 bits of Now(), wrapping like a tick counter.
    [[nodiscard]] std::uint32_t TickMs() override { return static_cast<std::uint32_t>(nowMs_); }

    // Moves the time on without anyone sleeping (time that passes elsewhere).
    void Advance(std::uint64_t ms) noexcept { nowMs_ += ms; }
    // Milliseconds since the clock was made, never wrapping.
    [[nodiscard]] std::uint64_t Now() const noexcept { return nowMs_; }

  private:
    std::uint64_t nowMs_ = 0;
};

} // namespace marbek::sim
