#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace marbek {

FilePtr OpenInputFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return nullptr;
    }
    return FilePtr(std::fopen(path.c_str(), "rb"));
}

std::string InputFileProblem(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        return error.message();
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a regular file";
    }
    const FilePtr file(std::fopen(path.c_str(), "rb"));
    return file ? "it changed while it was read" : std::strerror(errno);
}

} // namespace marbek
