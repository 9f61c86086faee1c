#include "os/AtomicFile.h"

#include "os/StopSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace marbek::os {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kMaxLinkHops = 40; // as the kernel's limit for one path

// Closes a descriptor when it goes out of scope.
class Fd {
  public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    [[nodiscard]] int Get() const noexcept { return fd_; }
    // Closes now; false when close reports an error (a delayed write error).
    [[nodiscard]] bool Close() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool IsGroupOfThisProcess(gid_t group) {
    if (::getegid() == group) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

ReplaceAccess AccessOf(const std::string& path, const struct stat& info) {
    // The kernel's answer covers this user's bits, ACLs and read-only file
    // systems; for root it is always yes, so the bits themselves are asked
    // too.
    if ((info.st_mode & kAnyWriteBit) == 0 ||
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return ReplaceAccess::NoWritePermission;
    }
    if (::geteuid() != 0 && (info.st_uid != ::geteuid() || !IsGroupOfThisProcess(info.st_gid))) {
        return ReplaceAccess::OtherOwner;
    }
    return ReplaceAccess::Allowed;
}

FileRead NotRead(ReadOutcome outcome, int error = 0) {
    FileRead result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

// Why open(2) failed, as an outcome: a missing file, a file of another kind
// (a socket cannot be opened at all; a folder without read permission can
// still be told apart), or a failure.
FileRead OpenFailure(const std::string& path, int error) {
    struct stat named {};
    if (error == ENOENT && ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
        return NotRead(ReadOutcome::DanglingLink);
    }
    if (error == ENOENT || error == ENOTDIR) {
        return NotRead(ReadOutcome::Missing);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return NotRead(ReadOutcome::NotRegular);
    }
    return NotRead(ReadOutcome::Failed, error);
}

// Reads fd to its end into content, stopping once it holds more than limit
// bytes. Returns 0 or the errno value of a failed read.
int ReadUpTo(int fd, std::size_t limit, std::string& content) {
    constexpr std::size_t kChunk = 16384;
    while (content.size() <= limit) {
        const std::size_t had = content.size();
        content.resize(had + kChunk);
        const ssize_t got = ::read(fd, content.data() + had, kChunk);
        content.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0) {
            break;
        }
        if (got < 0 && errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// The file a write through path lands on: the final target of a chain of
// symbolic links, so that the link is kept and the file it names is
// replaced. A loop ends on a link, which ReplaceFile then refuses.
fs::path FinalTarget(const std::string& path) {
    fs::path target(path);
    std::error_code error;
    for (int hops = 0; hops < kMaxLinkHops && fs::is_symlink(target, error); ++hops) {
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            break;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The system's text for errno.
Failure SystemFailure() {
    return {std::strerror(errno)};
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// Creates a new file beside target, O_EXCL so that nothing already there is
// reused; the process umask applies as for any new file.
int CreateTempBeside(const fs::path& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath =
            (FolderOf(target) / ("." + target.filename().string() + ".tmp" +
                                 std::to_string(::getpid()) + "-" + std::to_string(++counter)))
                .string();
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void SyncFolderOf(const fs::path& target) {
    const Fd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0) {
        // Makes the rename itself durable; a folder that cannot be synced
        // still holds a complete file.
        (void)::fsync(folder.Get());
    }
}

// Gives the new file the old one's owner, group and bits; the owner first,
// since a change of owner clears the set-user-ID and set-group-ID bits.
bool TakeOver(int fd, const struct stat& old) {
    return ::fchown(fd, old.st_uid, old.st_gid) == 0 && ::fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t limit) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        return OpenFailure(path, errno);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return NotRead(ReadOutcome::Failed, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return NotRead(ReadOutcome::NotRegular);
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) {
        return NotRead(ReadOutcome::TooLarge);
    }
    FileRead result;
    result.content.reserve(static_cast<std::size_t>(info.st_size));
    if (const int error = ReadUpTo(fd.Get(), limit, result.content); error != 0) {
        return NotRead(ReadOutcome::Failed, error);
    }
    if (result.content.size() > limit) {
        return NotRead(ReadOutcome::TooLarge);
    }
    result.outcome = ReadOutcome::Read;
    result.access = AccessOf(path, info);
    return result;
}

Result<void> ReplaceFile(const std::string& path, std::string_view content) {
    const fs::path target = FinalTarget(path);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    // A missing file is made only where path itself names nothing: a link
    // that leads nowhere is not followed to create a file elsewhere.
    if (!exists && errno != ENOENT) {
        return SystemFailure();
    }
    if (!exists && target != fs::path(path)) {
        return Failure{"Is a dangling symbolic link"};
    }
    if (exists && !S_ISREG(old.st_mode)) {
        return Failure{"Is not a regular file"};
    }
    if (exists && AccessOf(target.string(), old) != ReplaceAccess::Allowed) {
        return Failure{std::strerror(EACCES)};
    }
    // A second stop signal ends the process only once the temporary file is
    // renamed or removed: never one left behind, empty or half written.
    const StopSignalEndDeferred endAfterThis;
    std::string tempPath;
    Fd fd(CreateTempBeside(target, tempPath));
    if (fd.Get() < 0) {
        return SystemFailure();
    }
    const bool written = (!exists || TakeOver(fd.Get(), old)) && WriteAll(fd.Get(), content) &&
                         ::fsync(fd.Get()) == 0;
    const bool closed = fd.Close();
    if (!written || !closed || ::rename(tempPath.c_str(), target.c_str()) != 0) {
        const Failure failure = SystemFailure();
        ::unlink(tempPath.c_str());
        return failure;
    }
    SyncFolderOf(target);
    return {};
}

bool MayCreateFilesIn(const std::string& folder) {
    std::error_code error;
    // access() alone would accept a writable regular file as the folder.
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace marbek::os
