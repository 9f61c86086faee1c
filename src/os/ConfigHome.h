#pragma once

#include <filesystem>
#include <optional>

namespace marbek::os {

// The folder where a user's program settings live, where a program keeps
// them when it cannot write beside itself: on Linux $XDG_CONFIG_HOME (used
// only when absolute, as the XDG base directory rules say) or else
// $HOME/.config; on Windows the roaming application data folder (%APPDATA%).
// Empty when the system names none. The folder may not exist yet.
[[nodiscard]] std::optional<std::filesystem::path> UserConfigHome();

} // namespace marbek::os
