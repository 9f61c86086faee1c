#pragma once

// Digits of numbers written as text, read and written: what the readers, the
// integer text conversion, the settings file and every hexadecimal line share.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// Upper-case hexadecimal digits by value: the form of every hexadecimal
// number the programs write (lines, dump rows, frames to the box).
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// value in upper-case hexadecimal, zero-padded to at least minDigits digits:
// HexDigits(0x2A, 4) is "002A", HexDigits(0x12345, 4) is "12345".
[[nodiscard]] std::string HexDigits(std::uint64_t value, int minDigits);
// The same behind "0x": HexText(0x2A, 4) is "0x002A".
[[nodiscard]] std::string HexText(std::uint64_t value, int minDigits);

} // namespace marbek
