/*
 * Tests the kind of a path before opening it, since opening a FIFO could block, and explains a
 * failed open by going through the same steps again.
 */
#include "InputFile.h"

#include "Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace marbek {

FilePtr OpenInputFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(PathFromUtf8(path), error)) {
        return nullptr;
    }
    return FilePtr(OpenFileUtf8(path, "rb"));
}

std::string InputFileProblem(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(PathFromUtf8(path), error);
    if (error) {
        return error.message();
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a regular file";
    }
    const FilePtr file(OpenFileUtf8(path, "rb"));
    // A success here means the earlier failure no longer holds, so a change is reported instead of
    // errno.
    return file ? "it changed while it was read" : std::strerror(errno);
}

} // namespace marbek
