#include "core/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace marbek {

Result<InputFile> OpenInputFile(const std::filesystem::path& path) {
    // Looked at first, so that a device or a pipe is never opened at all.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        return Failure{error.message()};
    }
    if (!std::filesystem::is_regular_file(status)) {
        return Failure{"not a regular file"};
    }
    FilePtr file(::_wfopen(path.c_str(), L"rb"));
    if (!file) {
        return Failure{std::strerror(errno)};
    }
    struct _stat64 opened {};
    if (::_fstat64(::_fileno(file.get()), &opened) != 0) {
        return Failure{std::strerror(errno)};
    }
    if ((opened.st_mode & _S_IFMT) != _S_IFREG) {
        return Failure{"not a regular file"};
    }
    return InputFile{std::move(file), static_cast<std::uint64_t>(opened.st_size)};
}

bool InputReadsAtOffsets() noexcept {
    return false;
}

std::size_t ReadInputAt(const InputFile& /*input*/, std::uint64_t /*offset*/,
                        std::span<char> /*out*/) noexcept {
    return 0; // InputReadsAtOffsets: a positioned read here would move the stream's position
}

bool SeekInput(std::FILE* file, std::uint64_t offset) noexcept {
    return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

} // namespace marbek
