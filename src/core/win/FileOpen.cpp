/*
 * Widens name and mode for _wfopen; the mode is copied char by char, which suits ASCII.
 */
#include "core/Utf8Path.h"

#include <string>

namespace marbek {

std::FILE* OpenFileUtf8(const std::string& name, const char* mode) {
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(PathFromUtf8(name).c_str(), wideMode.c_str());
}

} // namespace marbek
