#include "FileWatch.h"

#include "WaitDeadline.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbek::os {
namespace {

// Everything that can leave the file with other contents, or make it (or a
// link on the way to it) appear or vanish under its name.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// How often the way is walked and watched when it changes meanwhile (a
// folder on it vanishes before it is watched, or appears): each such change
// is one that the next walk takes in.
constexpr int kWalkTries = 5;

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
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

FileWatch::FileWatch(const std::string& path) : path_(path), folder_(FolderOf(path)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        throw SystemError("cannot watch files");
    }
    try {
        if (!IsFolder(folder_)) {
            throw SystemError("cannot watch " + folder_);
        }
        Follow();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

FileWatch::~FileWatch() {
    ::close(fd_);
}

void FileWatch::Follow() {
    // A part of the way that appears or goes between a walk and the watch
    // of its folder sends that watch no event (a target folder removed and
    // made again by a clean build): so the way is walked again once it is
    // watched, and watched anew until both walks agree.
    std::vector<WatchPoint> points = WatchPointsOf(path_);
    std::set<int> added;
    Names names;
    for (int walk = 1;; ++walk) {
        names.clear();
        const bool lastTry = walk == kWalkTries;
        const bool watched = WatchAll(points, names, lastTry);
        for (const auto& [watch, unused] : names) {
            added.insert(watch);
        }
        std::vector<WatchPoint> now = WatchPointsOf(path_);
        if ((watched && now == points) || lastTry) {
            break;
        }
        points = std::move(now);
    }
    for (const auto& [watch, unused] : names_) {
        added.insert(watch);
    }
    for (const int watch : added) {
        if (names.count(watch) == 0) {
            // Fails harmlessly for a folder that went away: its watch is gone already.
            (void)::inotify_rm_watch(fd_, watch);
        }
    }
    names_ = std::move(names);
}

bool FileWatch::WatchAll(const std::vector<WatchPoint>& points, Names& names, bool lastTry) {
    for (const WatchPoint& point : points) {
        const int watch = ::inotify_add_watch(fd_, point.folder.c_str(), kFileEvents | IN_ONLYDIR);
        if (watch >= 0) {
            names[watch].insert(point.name);
        } else if ((errno == ENOENT || errno == ENOTDIR) && !lastTry) {
            return false;
        } else {
            throw SystemError("cannot watch " + point.folder);
        }
    }
    return true;
}

bool FileWatch::TakeEvents() {
    bool concernsFile = false;
    bool folderGone = false;
    while (ReadEvents(concernsFile, folderGone)) {
    }
    if (!concernsFile) {
        return false;
    }
    if (folderGone && !IsFolder(folder_)) {
        throw std::runtime_error(folder_ + " is no longer there to be watched");
    }
    Follow();
    return true;
}

std::intptr_t FileWatch::EventHandle() const noexcept {
    return fd_;
}

FileWatch::Wake FileWatch::Wait(int stopHandle, int timeoutMs) {
    const WaitDeadline deadline(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{stopHandle, POLLIN, 0}, {fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, deadline.MsLeft());
        if (ready < 0) {
            if (errno == EINTR) {
                continue; // a signal's byte is on the pipe; the next poll sees it
            }
            throw SystemError("cannot wait for changes");
        }
        if (ready == 0) {
            return Wake::Quiet;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return Wake::Stop;
        }
        if (TakeEvents()) {
            return Wake::FileEvent;
        }
        // Only other files of the folder changed: wait on for what is left
        // of the time, so that a busy neighbour cannot hold the wait open.
    }
}

bool FileWatch::ReadEvents(bool& concernsFile, bool& folderGone) {
    alignas(inotify_event) char buffer[8192];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0) {
        if (errno == EINTR) {
            return true;
        }
        if (errno == EAGAIN) {
            return false;
        }
        throw SystemError("cannot read the changes of " + folder_);
    }
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        const auto watched = names_.find(event->wd);
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
            concernsFile = true; // events were dropped: one of them may have been ours
        } else if (watched == names_.end()) {
            // A folder no longer on the way (its watch was just dropped).
        } else if ((event->mask & kFolderGone) != 0) {
            concernsFile = folderGone = true;
        } else if (event->len > 0 && watched->second.count(std::string_view(event->name)) > 0) {
            concernsFile = true;
        }
    }
    return true;
}

} // namespace marbek::os
