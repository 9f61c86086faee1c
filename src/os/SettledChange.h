#pragma once

#include "FileWatch.h"

#include <chrono>
#include <string>

namespace marbek::os {

// How long a changed file must keep its size and time before it counts as
// written: long enough for a linker or an editor to finish, short enough to
// feel immediate.
inline constexpr std::chrono::milliseconds kSettleTime{300};

enum class WatchWake {
    Settled, // the file changed and then stayed the same for the settle time
    Stopped, // the stop pipe became readable
};

// Blocks (no polling while nothing happens) until the watched file has
// changed and settled, or until stopFd becomes readable. A file that is
// deleted and stays away does not count as a change; a file replaced by
// another one (rename, delete and create, a link pointed elsewhere) does.
[[nodiscard]] WatchWake WaitForSettledChange(FileWatch& watch, const std::string& path, int stopFd,
                                             std::chrono::milliseconds settle = kSettleTime);

} // namespace marbek::os
