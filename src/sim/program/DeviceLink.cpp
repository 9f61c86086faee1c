/*
 * Ties a symbolic link to an object's lifetime: the constructor makes it, the destructor removes
 * it. An empty linkPath_ means there is no link to manage.
 */
#include "sim/program/DeviceLink.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace marbek::sim {

namespace fs = std::filesystem;

DeviceLink::DeviceLink(std::string linkPath, std::string target)
    : linkPath_(std::move(linkPath)), target_(std::move(target)) {
    if (linkPath_.empty()) {
        return;
    }
    std::error_code error;
    // Looks at the link itself rather than its target, so a dangling link is still found and
    // replaced.
    const fs::file_status status = fs::symlink_status(linkPath_, error);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            const std::string path = linkPath_;
            linkPath_.clear();
            throw std::runtime_error(path + " exists and is not a symbolic link; not replaced");
        }
        // A failed removal needs no check: the name stays taken and create_symlink then reports
        // the error.
        fs::remove(linkPath_, error);
    }
    fs::create_symlink(target_, linkPath_, error);
    if (error) {
        const std::string path = linkPath_;
        linkPath_.clear();
        throw std::runtime_error("cannot make the link " + path + ": " + error.message());
    }
}

DeviceLink::~DeviceLink() {
    if (linkPath_.empty()) {
        return;
    }
    std::error_code error;
    // A link that meanwhile points elsewhere is left alone.
    if (fs::is_symlink(fs::symlink_status(linkPath_, error)) &&
        fs::read_symlink(linkPath_, error) == target_) {
        fs::remove(linkPath_, error);
    }
}

} // namespace marbek::sim
