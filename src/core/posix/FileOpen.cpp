#include "core/Utf8Path.h"

namespace marbek {

// The system takes the name's bytes as they are.
std::FILE* OpenFileUtf8(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

} // namespace marbek
