#include "os/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace marbek::os {
namespace {

std::string KindText(mode_t mode) {
    if (S_ISLNK(mode)) {
        return "Is a symbolic link";
    }
    if (S_ISDIR(mode)) {
        return std::strerror(EISDIR);
    }
    if (S_ISFIFO(mode)) {
        return "Is a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "Is a device";
    }
    return "Is not a regular file";
}

Failure Refused(std::string why) {
    return {std::move(why)};
}

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Why the regular file opened is not written through, or nothing. A file
// with other names would change under each of them; a file that no
// permission bit lets anyone write is left alone by root too, whom the
// kernel lets write it (as the settings file is).
std::string WriteThroughRefusal(const struct stat& opened, bool existed) {
    if (opened.st_nlink > 1) {
        return "Is a hard link";
    }
    if (existed && (opened.st_mode & kAnyWriteBit) == 0) {
        return std::strerror(EACCES);
    }
    return {};
}

// Closes fd and refuses (why is worked out before the close can change errno).
Failure CloseAndRefuse(int fd, std::string why) {
    ::close(fd);
    return Refused(std::move(why));
}

} // namespace

Result<FilePtr> OpenOutputFile(const std::string& path) {
    // Looked at first, so that a FIFO or a device is never opened at all.
    struct stat named {};
    const bool existed = ::lstat(path.c_str(), &named) == 0;
    if (existed && !S_ISREG(named.st_mode)) {
        return Refused(KindText(named.st_mode));
    }
    // Should something else take the name between the look and the open,
    // the flags still hold: no link followed, no wait for a FIFO's reader,
    // no terminal taken over, and no truncation before the file is known to
    // be a regular one.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // O_NOFOLLOW reports a link in the last place as a loop.
        return Refused(errno == ELOOP ? KindText(S_IFLNK) : std::strerror(errno));
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        return CloseAndRefuse(fd, std::strerror(errno));
    }
    if (!S_ISREG(opened.st_mode)) {
        return CloseAndRefuse(fd, KindText(opened.st_mode));
    }
    if (std::string why = WriteThroughRefusal(opened, existed); !why.empty()) {
        return CloseAndRefuse(fd, std::move(why));
    }
    // Writes to a regular file wait on the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::ftruncate(fd, 0) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return CloseAndRefuse(fd, std::strerror(errno));
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        return CloseAndRefuse(fd, std::strerror(errno));
    }
    return FilePtr(file);
}

} // namespace marbek::os
