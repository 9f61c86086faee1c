#include "link/Status.h"

#include <system_error>

namespace marbek {

std::string WinErrorText(std::uint32_t systemError) {
    // The system's message table here is the C library's error texts; it
    // answers every number, so "Unknown error" counts as no text.
    std::string text =
        std::error_code(static_cast<int>(systemError), std::generic_category()).message();
    if (text.starts_with("Unknown error")) {
        return {};
    }
    return text;
}

} // namespace marbek
