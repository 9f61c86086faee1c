#include "core/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace marbek {
namespace {

constexpr const char* kNotRegular = "not a regular file";

Failure CloseAndRefuse(int fd, std::string why) {
    ::close(fd);
    return {std::move(why)};
}

} // namespace

Result<InputFile> OpenInputFile(const std::filesystem::path& path) {
    // Looked at first, so that a FIFO or a device is never opened at all.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return Failure{std::strerror(errno)};
    }
    if (!S_ISREG(named.st_mode)) {
        return Failure{kNotRegular};
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Failure{std::strerror(errno)};
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        return CloseAndRefuse(fd, std::strerror(errno));
    }
    if (!S_ISREG(opened.st_mode)) {
        return CloseAndRefuse(fd, kNotRegular);
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        return CloseAndRefuse(fd, std::strerror(errno));
    }
    return InputFile{FilePtr(file), static_cast<std::uint64_t>(opened.st_size)};
}

bool InputReadsAtOffsets() noexcept {
    return true;
}

std::size_t ReadInputAt(const InputFile& input, std::uint64_t offset,
                        std::span<char> out) noexcept {
    const int fd = ::fileno(input.get());
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool SeekInput(std::FILE* file, std::uint64_t offset) noexcept {
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

} // namespace marbek
