#include "os/ProgramFolder.h"

#include "os/AtomicFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace marbek::os {

namespace fs = std::filesystem;

bool IsSystemProgramFolder(const std::string& folder) {
    constexpr std::array<std::string_view, 4> kSystemFolders{"/usr", "/opt", "/bin", "/sbin"};
    std::error_code error;
    const fs::path real = fs::weakly_canonical(folder, error);
    if (error) {
        return false;
    }
    for (const std::string_view system : kSystemFolders) {
        // A folder in it: "/usr" or "/usr/...", not "/usrdata".
        const auto [end, inside] =
            std::mismatch(system.begin(), system.end(), real.native().begin(), real.native().end());
        if (end == system.end() && (inside == real.native().end() || *inside == '/')) {
            return true;
        }
    }
    return false;
}

bool IsUsersOwnFolder(const std::string& folder) {
    struct stat info {};
    return MayCreateFilesIn(folder) && ::stat(folder.c_str(), &info) == 0 &&
           info.st_uid == ::geteuid() && !IsSystemProgramFolder(folder);
}

} // namespace marbek::os
