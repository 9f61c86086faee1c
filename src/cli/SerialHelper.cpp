#include "SerialHelper.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace marbek::cli {
namespace {

constexpr const char* kHelperName = "marbek-cli-serial";

// The folder of this program's real file. No answer when the kernel gives
// none: guessing from argv[0] would make a relative path, which the working
// directory could redirect.
std::optional<std::filesystem::path> OwnDirectory() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) {
        return std::nullopt;
    }
    return self.parent_path();
}

} // namespace

int ExecSerialHelper(char** argv) {
    const std::optional<std::filesystem::path> dir = OwnDirectory();
    if (!dir) {
        std::cerr << "marbek-cli: serial port support (" << kHelperName
                  << ") not found: this program's own path cannot be read from /proc/self/exe\n";
        return 1;
    }
    const std::filesystem::path candidates[] = {
        *dir / kHelperName,
        (*dir / MARBEK_SERIAL_HELPER_DIR / kHelperName).lexically_normal(),
    };
    std::string tried;
    for (const auto& helper : candidates) {
        ::execv(helper.c_str(), argv);
        tried += "\n  " + helper.string() + ": " + std::strerror(errno);
    }
    std::cerr << "marbek-cli: serial port support (" << kHelperName
              << ") cannot be run; looked for:" << tried << '\n';
    return 1;
}

} // namespace marbek::cli
