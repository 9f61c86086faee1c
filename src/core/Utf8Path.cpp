/*
 * Converts names between UTF-8 strings and filesystem paths by way of char8_t text, which the path
 * class takes as UTF-8 on every system.
 */
#include "Utf8Path.h"

namespace marbek {

std::filesystem::path PathFromUtf8(std::string_view name) {
    try {
        return std::filesystem::path(std::u8string(name.begin(), name.end()));
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace marbek
