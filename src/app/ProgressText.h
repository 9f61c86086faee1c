#pragma once

#include "link/Progress.h"

#include <cstdint>
#include <string>

namespace marbek {

// The progress of a send as one line, in the form other flashing tools use:
// " 45%  29696/65536 bytes  5.8 KB/s  6 s left". The rate and the time left
// are the average since the frames began (elapsedMs after the progress at
// 0); until the first frame is through they are left out. The command line
// prints it on the terminal, the window in its status line.
[[nodiscard]] std::string ProgressLineText(const FrameProgress& progress, std::uint64_t elapsedMs);

// Times the frames of one send for ProgressLineText: the frames begin at
// the progress at 0, so that the queries and commands before them count
// for nothing in the rate.
class ProgressTimer {
  public:
    // startMs: now, on a millisecond tick counter (Clock::TickMs); every
    // later time given is on the same counter. Its differences are taken in
    // unsigned 32-bit arithmetic, so that a wrap of the counter still gives
    // the right time.
    explicit ProgressTimer(std::uint32_t startMs) : startMs_(startMs) {}

    // The line for progress at nowMs.
    [[nodiscard]] std::string Line(const FrameProgress& progress, std::uint32_t nowMs);

  private:
    std::uint32_t startMs_;
};

} // namespace marbek
