#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace marbek {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading in binary mode. Directories, FIFOs,
// devices and files that cannot be read give nullptr, so that a reader never
// blocks on a pipe or reads a terminal. The caller owns the file.
[[nodiscard]] FilePtr OpenInputFile(const std::string& path);

// Why OpenInputFile gives nullptr for path, for a user: the system's text
// ("No such file or directory", "Permission denied") or "not a regular file".
[[nodiscard]] std::string InputFileProblem(const std::string& path);

} // namespace marbek
