#include "os/posix/PathWatchPoints.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace marbek::os {
namespace {

namespace fs = std::filesystem;

// The kernel's limit (MAXSYMLINKS): a longer chain does not resolve.
constexpr int kMaxLinks = 40;

// Puts the parts of path before the parts still to walk: a link's target is
// walked in place of the link.
void WalkNext(std::deque<std::string>& parts, const fs::path& path) {
    const fs::path relative = path.relative_path();
    parts.insert(parts.begin(), relative.begin(), relative.end());
}

// A chain of links can pass the same link more than once.
void Add(std::vector<WatchPoint>& points, const fs::path& folder, const std::string& name) {
    WatchPoint point{folder.string(), name};
    if (std::find(points.begin(), points.end(), point) == points.end()) {
        points.push_back(std::move(point));
    }
}

} // namespace

std::vector<WatchPoint> WatchPointsOf(const std::string& path) {
    std::vector<WatchPoint> points;
    std::error_code error;
    // getcwd gives the physical folder: `at` never holds a link, so ".."
    // goes where the kernel goes.
    fs::path at = fs::path(path).is_absolute() ? fs::path("/") : fs::current_path(error);
    if (error) {
        return points;
    }
    std::deque<std::string> parts;
    WalkNext(parts, path);
    int links = 0;
    while (!parts.empty()) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        struct stat info {};
        const bool exists = ::lstat(next.c_str(), &info) == 0;
        if (exists && S_ISLNK(info.st_mode) && ++links <= kMaxLinks) {
            Add(points, at, part);
            const fs::path target = fs::read_symlink(next, error);
            if (error) {
                return points;
            }
            if (target.is_absolute()) {
                at = "/";
            }
            WalkNext(parts, target);
            continue;
        }
        if (!exists || parts.empty() || !S_ISDIR(info.st_mode)) {
            Add(points, at, part);
            return points;
        }
        at = next;
    }
    return points;
}

} // namespace marbek::os
