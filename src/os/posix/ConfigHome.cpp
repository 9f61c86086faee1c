#include "os/ConfigHome.h"

#include <cstdlib>

namespace marbek::os {

Result<std::filesystem::path> UserConfigHome() {
    namespace fs = std::filesystem;
    // The XDG base directory rules: a relative path in the variable is invalid.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME");
        xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".config";
    }
    return Failure{"neither XDG_CONFIG_HOME (as an absolute path) nor HOME is set"};
}

} // namespace marbek::os
