/*
 * Ties a file on disk to an object's lifetime: the constructor writes the whole content, the
 * destructor deletes it.
 */
#include "TempFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace marbek::bench {

TempFile::TempFile(std::string_view name, std::string_view content)
    : path_((std::filesystem::temp_directory_path() /
             ("marbek-bench-" + std::to_string(::getpid()) + "-" + std::string(name)))
                .string()) {
    std::ofstream out(path_, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing here brings out a failed open or write before any caller uses the path.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path_);
    }
}

TempFile::~TempFile() {
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

} // namespace marbek::bench
