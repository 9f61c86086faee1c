#pragma once

#include "PathWatchPoints.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace marbek::os {

// What a file looks like from outside: enough to tell that a writer is
// still busy with it, or that it was replaced by another file.
struct FileState {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    friend bool operator==(const FileState&, const FileState&) = default;
};

// The state of the file that path names now, links followed; a link to
// another file is another file.
[[nodiscard]] FileState StatFile(const std::string& path);

// Reports changes to one file through the kernel's file change notification.
// It watches the file's folder, not the file itself: editors and linkers
// often write a new file and rename it over the old one (or delete and
// create it), and a watch on the old file would see none of that.
//
// The path may lead through symbolic links (a link to the file, a folder
// link on the way): then the folder of each link is watched for the link
// and the folder of the file it ends at for that file (see WatchPointsOf),
// and after each change the path is followed anew, so that a link pointed
// elsewhere moves the watch to the new file.
class FileWatch {
  public:
    // Throws std::runtime_error when the file's folder (path without its
    // last part, links followed) is not there or cannot be watched.
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    enum class Wake { Stop, FileEvent, Quiet };
    // Waits until an event concerns the file or the way to it (TakeEvents
    // has then taken it in: FileEvent), until the stop handle from
    // InstallStopSignals is signalled (Stop), or until timeoutMs have passed
    // (-1: no end) (Quiet). Events of other files in the folder neither end
    // the wait nor make it longer. Throws std::runtime_error as TakeEvents does.
    [[nodiscard]] Wake Wait(int stopHandle, int timeoutMs);

    // Reads the pending events without waiting; true when one of them
    // concerned the file or the way to it, which is then followed anew.
    // Throws std::runtime_error when the file's folder went away, since
    // nothing in it can be watched any more, or when the new way cannot be
    // watched.
    [[nodiscard]] bool TakeEvents();

    // What an event loop of the caller's own waits on instead of Wait: it
    // is signalled when events are pending, which TakeEvents then reads (a
    // file descriptor that becomes readable; on Windows an event handle).
    [[nodiscard]] std::intptr_t EventHandle() const noexcept;

  private:
#ifdef _WIN32
    // The folder's handle and its pending change read (os/win/FileWatch.cpp).
    struct Native;
    std::unique_ptr<Native> native_;
#else
    using Names = std::map<int, std::set<std::string, std::less<>>>;

    // Watches the folders of the path's watch points and drops the watches
    // of folders no longer on the way.
    void Follow();
    // Adds the watches of points to names. False when a folder vanished
    // after the walk passed it (the walk is then out of date), unless this
    // is the last try, which throws then as for any other failure.
    [[nodiscard]] bool WatchAll(const std::vector<WatchPoint>& points, Names& names, bool lastTry);
    // Reads one batch of events; false when none was pending.
    [[nodiscard]] bool ReadEvents(bool& concernsFile, bool& folderGone);

    int fd_ = -1;
    std::string path_;
    std::string folder_; // the file's folder as the path names it
    // For each watch, the entries of its folder that matter.
    Names names_;
#endif
};

} // namespace marbek::os
