#pragma once

// Digits of numbers written as text: what the readers, the integer text
// conversion and the settings file share.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marbek {

// Value of each character as a hexadecimal digit (upper or lower case), -1
// for any other character.
inline constexpr std::array<std::int8_t, 256> kHexDigitValue = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<std::int8_t>(10 + i);
        table['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}();

// The value of digits in the given base (2 to 16): the whole text, nothing
// but digits, and no more than limit. Empty for anything else, an empty text
// included. Not strtol: that accepts blanks, signs, trailing junk and, with
// a 64-bit long, values far beyond 32 bits.
[[nodiscard]] std::optional<std::uint64_t> ParseDigits(std::string_view digits, unsigned base,
                                                       std::uint64_t limit) noexcept;

} // namespace marbek
