/*
 * Converts digit text to a number and back. ParseDigits rejects a bad text as a whole, and HexText
 * only puts a prefix before HexDigits.
 */
#include "Digits.h"

#include <algorithm>

namespace marbek {

std::optional<std::uint64_t> ParseDigits(std::string_view digits, unsigned base,
                                         std::uint64_t limit) noexcept {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const int digit = kHexDigitValue[static_cast<unsigned char>(c)];
        if (digit < 0 || static_cast<unsigned>(digit) >= base) {
            return std::nullopt;
        }
        // value is at most limit here, so this cannot wrap as long as limit * base + base - 1 fits
        // in 64 bits.
        value = value * base + static_cast<unsigned>(digit);
        // Stops before the value can overflow, however long the text.
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

std::string HexDigits(std::uint64_t value, int minDigits) {
    std::size_t digits = 1;
    // The cap of 16 is tested first because shifting a 64-bit value by 64 is undefined.
    while (digits < 16 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    digits = std::max(digits, static_cast<std::size_t>(std::max(minDigits, 1)));
    std::string text(digits, '0');
    // Fills from the right and stops once value is 0, leaving the padding zeros.
    for (std::size_t i = digits; i-- > 0 && value != 0; value >>= 4) {
        text[i] = kHexDigits[value & 0x0F];
    }
    return text;
}

std::string HexText(std::uint64_t value, int minDigits) {
    return "0x" + HexDigits(value, minDigits);
}

} // namespace marbek
