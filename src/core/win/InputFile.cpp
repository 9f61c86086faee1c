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

} // namespace marbek
