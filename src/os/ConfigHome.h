#pragma once

#include "core/Result.h"

#include <filesystem>

namespace marbek::os {

// The folder where a user's program settings live, where a program keeps
// them when it cannot write beside itself: on Linux $XDG_CONFIG_HOME (used
// only when absolute, as the XDG base directory rules say) or else
// $HOME/.config; on Windows the roaming application data folder (%APPDATA%).
// When the system names none, why not, as a phrase for a line ("neither
// XDG_CONFIG_HOME nor HOME is set"). The folder may not exist yet.
[[nodiscard]] Result<std::filesystem::path> UserConfigHome();

} // namespace marbek::os
