#include "os/ConfigHome.h"

#include <cstdlib>

namespace marbek::os {

std::optional<std::filesystem::path> UserConfigHome() {
    namespace fs = std::filesystem;
    // The XDG base directory rules: a relative path in the variable is invalid.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".config";
    }
    return std::nullopt;
}

} // namespace marbek::os
