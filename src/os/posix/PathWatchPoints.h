#pragma once

#include <string>
#include <vector>

namespace marbek::os {

// A name in a folder whose change can change which file a path names, or
// what is in it.
struct WatchPoint {
    std::string folder; // absolute, with no symbolic link in it
    std::string name;   // one entry of that folder

    friend bool operator==(const WatchPoint&, const WatchPoint&) = default;
};

// Walks path as the kernel resolves it, from the working directory for a
// relative path, and returns the entries the result depends on, in the order
// they are met: each symbolic link on the way (a folder link inside the path
// or a link at its end) in the folder that holds it, then the file the path
// ends at in its folder. Where a part of the way does not exist (or a file
// stands where a folder must), the walk ends with that part in the last
// folder that exists: its appearance is the next change. After 40 links
// (the kernel's own limit) the walk ends at the last link.
//
// Only the directories on the way are read; a folder that cannot be read
// ends the walk as a missing part does.
[[nodiscard]] std::vector<WatchPoint> WatchPointsOf(const std::string& path);

} // namespace marbek::os
