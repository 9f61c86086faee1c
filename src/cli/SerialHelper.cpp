#include "SerialHelper.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace marbek::cli {
namespace {

constexpr const char* kHelperName = "marbek-cli-serial";

std::filesystem::path OwnDirectory() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

} // namespace

int ExecSerialHelper(char** argv) {
    const std::filesystem::path dir = OwnDirectory();
    const std::filesystem::path candidates[] = {
        dir / kHelperName,
        dir.parent_path() / "libexec" / "marbek" / kHelperName,
    };
    int lastError = ENOENT;
    for (const auto& helper : candidates) {
        ::execv(helper.c_str(), argv);
        lastError = errno;
    }
    std::cerr << "marbek-cli: serial port support (" << kHelperName
              << ") not found beside " << dir.string() << ": " << std::strerror(lastError) << '\n';
    return 1;
}

} // namespace marbek::cli
