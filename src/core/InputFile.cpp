#include "InputFile.h"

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

} // namespace marbek
