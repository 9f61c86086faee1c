#include "Digits.h"

namespace marbek {

std::optional<std::uint64_t> ParseDigits(std::string_view digits, unsigned base, std::uint64_t limit) noexcept {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = kHexDigitValue[static_cast<unsigned char>(c)];
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return std::nullopt;
        }
        value = value * base + static_cast<unsigned>(digit);
        // Stops before the value can overflow, however long the text.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

} // namespace marbek
