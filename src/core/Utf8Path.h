#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace marbek {

// File names travel through the program as UTF-8 bytes (on Linux: the bytes
// the system gives, whatever they are). These turn them into paths and back
// without the system's narrow code page: on Windows that code page cannot
// hold every name, and a name it cannot hold would name another file or none.

// A name that is not UTF-8, where the system needs UTF-8 to build a path
// (Windows), gives an empty path: it names no file, and every use of it
// fails as for a missing one. Never throws except std::bad_alloc.
[[nodiscard]] std::filesystem::path PathFromUtf8(std::string_view name);
[[nodiscard]] std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen for a UTF-8 name: on Windows through the wide name, so that a
// name outside the code page opens. mode as for std::fopen ("rb", "w").
[[nodiscard]] std::FILE* OpenFileUtf8(const std::string& name, const char* mode);

} // namespace marbek
