#include "os/FileWatch.h"

#include "os/WaitDeadline.h"
#include "os/posix/PathWatchPoints.h"
#include "os/posix/Waitable.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace marbek::os {
namespace {

// Everything that can leave the file with other contents, or make it (or a
// link on the way to it) appear or vanish under its name.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT;
// A watched folder renamed away (`mv out out.old; mv out.new out`, as some
// build tools do): the watch stays with the old folder, so the way is
// followed anew, and where nothing stands under the name yet, its folder is
// watched for it.
constexpr std::uint32_t kFolderMoved = IN_MOVE_SELF;

// How often the way is walked and watched when it changes meanwhile (a
// folder on it vanishes before it is watched, or appears): each such change
// is one that the next walk takes in.
constexpr int kWalkTries = 5;

// what, and the system's text for errno.
Failure SystemFailure(const std::string& what) {
    return {what + ": " + std::strerror(errno)};
}

std::string FolderOf(const std::string& path) {
    const std::filesystem::path file(path);
    return file.has_parent_path() ? file.parent_path().string() : std::string(".");
}

// False with errno set when path is not a folder, links followed.
bool IsFolder(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

FileState StatFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// One inotify instance with a watch on the folder of each watch point of
// the path (WatchPointsOf).
struct FileWatch::Native {
    using Names = std::map<int, std::set<std::string, std::less<>>>;

    Native(std::string path, int fd)
        : fd(fd), path(std::move(path)), folder(FolderOf(this->path)) {}
    ~Native() { ::close(fd); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // Watches the folders of the path's watch points and drops the watches
    // of folders no longer on the way.
    [[nodiscard]] Result<void> Follow();
    // Adds the watches of points to names. False when a folder vanished
    // after the walk passed it (the walk is then out of date), unless this
    // is the last try, which fails then as for any other failure.
    [[nodiscard]] Result<bool> WatchAll(const std::vector<WatchPoint>& points, Names& names,
                                        bool lastTry);
    [[nodiscard]] Result<bool> TakeEvents();
    // Reads one batch of events; false when none was pending.
    [[nodiscard]] Result<bool> ReadEvents(bool& concernsFile, bool& folderGone);

    int fd;
    std::string path;
    std::string folder; // the file's folder as the path names it
    // For each watch, the entries of its folder that matter.
    Names names;
};

Result<FileWatch> FileWatch::Start(const std::string& path) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return SystemFailure("cannot watch files");
    }
    auto native = std::make_unique<Native>(path, fd);
    if (!IsFolder(native->folder)) {
        return SystemFailure("cannot watch " + native->folder);
    }
    if (auto followed = native->Follow(); !followed) {
        return Failure{followed.Why()};
    }
    return FileWatch(std::move(native));
}

FileWatch::FileWatch(std::unique_ptr<Native> native) noexcept : native_(std::move(native)) {}
FileWatch::FileWatch(FileWatch&&) noexcept = default;
FileWatch& FileWatch::operator=(FileWatch&&) noexcept = default;
FileWatch::~FileWatch() = default;

Result<void> FileWatch::Native::Follow() {
    // A part of the way that appears or goes between a walk and the watch
    // of its folder sends that watch no event (a target folder removed and
    // made again by a clean build): so the way is walked again once it is
    // watched, and watched anew until both walks agree.
    std::vector<WatchPoint> points = WatchPointsOf(path);
    std::set<int> added;
    Names now;
    for (int walk = 1;; ++walk) {
        now.clear();
        const bool lastTry = walk == kWalkTries;
        const Result<bool> watched = WatchAll(points, now, lastTry);
        for (const auto& [watch, unused] : now) {
            added.insert(watch);
        }
        if (!watched) {
            return Failure{watched.Why()};
        }
        std::vector<WatchPoint> again = WatchPointsOf(path);
        if ((*watched && again == points) || lastTry) {
            break;
        }
        points = std::move(again);
    }
    for (const auto& [watch, unused] : names) {
        added.insert(watch);
    }
    for (const int watch : added) {
        if (now.count(watch) == 0) {
            // Fails harmlessly for a folder that went away: its watch is gone already.
            (void)::inotify_rm_watch(fd, watch);
        }
    }
    names = std::move(now);
    return {};
}

Result<bool> FileWatch::Native::WatchAll(const std::vector<WatchPoint>& points, Names& into,
                                         bool lastTry) {
    for (const WatchPoint& point : points) {
        const int watch = ::inotify_add_watch(
            fd, point.folder.c_str(), kFileEvents | IN_DELETE_SELF | kFolderMoved | IN_ONLYDIR);
        if (watch >= 0) {
            into[watch].insert(point.name);
        } else if ((errno == ENOENT || errno == ENOTDIR) && !lastTry) {
            return false;
        } else {
            return SystemFailure("cannot watch " + point.folder);
        }
    }
    return true;
}

Result<bool> FileWatch::TakeEvents() {
    return native_->TakeEvents();
}

Result<bool> FileWatch::Native::TakeEvents() {
    bool concernsFile = false;
    bool folderGone = false;
    for (;;) {
        const Result<bool> read = ReadEvents(concernsFile, folderGone);
        if (!read) {
            return Failure{read.Why()};
        }
        if (!*read) {
            break;
        }
    }
    if (!concernsFile) {
        return false;
    }
    if (folderGone && !IsFolder(folder)) {
        return Failure{folder + " is no longer there to be watched"};
    }
    if (auto followed = Follow(); !followed) {
        return Failure{followed.Why()};
    }
    return true;
}

Waitable FileWatch::Events() const noexcept {
    return Waitable::Native::FromFd(native_->fd);
}

Result<FileWatch::Wake> FileWatch::Wait(Waitable stop, int timeoutMs) {
    const WaitDeadline deadline(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{Waitable::Native::Fd(stop), POLLIN, 0}, {native_->fd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, deadline.MsLeft());
        if (ready < 0) {
            if (errno == EINTR) {
                continue; // a signal's byte is on the pipe; the next poll sees it
            }
            return SystemFailure("cannot wait for changes");
        }
        if (ready == 0) {
            return Wake::Quiet;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return Wake::Stop;
        }
        const Result<bool> concerns = native_->TakeEvents();
        if (!concerns) {
            return Failure{concerns.Why()};
        }
        if (*concerns) {
            return Wake::FileEvent;
        }
        // Only other files of the folder changed: wait on for what is left
        // of the time, so that a busy neighbour cannot hold the wait open.
    }
}

Result<bool> FileWatch::Native::ReadEvents(bool& concernsFile, bool& folderGone) {
    alignas(inotify_event) char buffer[8192];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
        if (errno == EINTR) {
            return true;
        }
        if (errno == EAGAIN) {
            return false;
        }
        return SystemFailure("cannot read the changes of " + folder);
    }
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto watched = names.find(event->wd);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
            concernsFile = true; // events were dropped: one of them may have been ours
        } else if (watched == names.end()) {
            // A folder no longer on the way (its watch was just dropped).
        } else if ((event->mask & kFolderGone) != 0) {
            concernsFile = folderGone = true;
        } else if ((event->mask & kFolderMoved) != 0) {
            concernsFile = true;
        } else if (event->len > 0 && watched->second.count(std::string_view(event->name)) > 0) {
            concernsFile = true;
        }
    }
    return true;
}

} // namespace marbek::os
