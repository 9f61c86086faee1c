/*
 * Finds out whether another process has a device open by comparing its resolved path with the
 * descriptor links under each numeric folder of /proc.
 */
#include "os/DeviceUsers.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace marbek::os {
namespace {

namespace fs = std::filesystem;

bool IsProcessId(std::string_view name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// True when one of the process's open files is target.
bool ProcessHolds(const fs::path& process, const fs::path& target) {
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end;
         fd.increment(error)) {
        // Kept apart from error, so that a descriptor closed since the listing does not end the
        // loop; its failed read gives an empty path, which never equals the absolute target.
        std::error_code linkError;
        if (fs::read_symlink(fd->path(), linkError) == target) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DeviceHeldOpen(const std::string& device) {
    std::error_code error;
    // The links in /proc name the resolved file, so a device given through a symbolic link must be
    // resolved before comparing.
    const fs::path target = fs::canonical(device, error);
    if (error) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (IsProcessId(name) && name != self && ProcessHolds(entry->path(), target)) {
            return true;
        }
    }
    return false;
}

} // namespace marbek::os
