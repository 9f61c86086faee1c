/*
 * Watches a folder through a non-blocking inotify descriptor and picks out the events that carry
 * one file's name. The constructor splits the path into folder and name and sets up the watch;
 * TakeEvents then drains the queue and compares names. StatFile stands apart from the watch and
 * gives a comparable picture of a file.
 */
#include "FileWatch.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbek::os {
namespace {

// Everything that can leave the file with other contents, or make it appear
// or vanish under its name.
constexpr std::uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kDirectoryGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

FileState StatFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    // Seconds and nanoseconds join into one number: 2 s and 5 ns give 2,000,000,005.
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

FileWatch::FileWatch(const std::string& path) {
    const std::filesystem::path file(path);
    name_ = file.filename().string();
    // A bare file name has no parent path, so the current folder is watched.
    directory_ = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        throw SystemError("cannot watch files");
    }
    if (::inotify_add_watch(fd_, directory_.c_str(), kFileEvents | IN_ONLYDIR) < 0) {
        // The error text is built before the close, which could change errno.
        const auto error = SystemError("cannot watch " + directory_);
        ::close(fd_);
        throw error;
    }
}

FileWatch::~FileWatch() {
    ::close(fd_);
}

bool FileWatch::TakeEvents() {
    alignas(inotify_event) char buffer[8192];
    bool concernsFile = false;
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // EAGAIN means the queue is empty. This is the only normal way out, so a match found
            // early is remembered while the remaining events are consumed.
            if (errno == EAGAIN) {
                return concernsFile;
            }
            throw SystemError("cannot read the changes of " + directory_);
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & kDirectoryGone) != 0) {
                throw std::runtime_error(directory_ + " is no longer there to be watched");
            }
            // An overflowed queue dropped events: one of them may have been ours.
            concernsFile = concernsFile || (event->mask & IN_Q_OVERFLOW) != 0 ||
                           (event->len > 0 && name_ == event->name);
            // Records vary in length: a 16-byte header, then len bytes of padded name. With len
            // 16, the next record starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace marbek::os
