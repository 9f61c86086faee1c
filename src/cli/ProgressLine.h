#pragma once

#include "link/Progress.h"

#include <cstdint>
#include <string>

namespace marbek::cli {

// The progress of a send as one terminal line, in the form other flashing
// tools use: " 45%  29696/65536 bytes  5.8 KB/s  6 s left". The rate and
// the time left are the average since the frames began (elapsedMs after the
// progress at 0); until the first frame is through they are left out.
[[nodiscard]] std::string ProgressLineText(const FrameProgress& progress, std::uint64_t elapsedMs);

} // namespace marbek::cli
