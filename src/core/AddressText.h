#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// An address as a user types it: decimal digits, or hexadecimal digits
// after "0x", "0X" or "$"; at most 0xFFFFFFFF. No sign and no blanks: an
// address that a stray character silently changed would move a whole image.
// Empty for any other text.
[[nodiscard]] std::optional<std::uint32_t> ParseAddressText(std::string_view text) noexcept;

// Why text is no address for ParseAddressText, as a phrase for a tool tip or
// a line: "'O' is no hexadecimal digit", "hexadecimal digits need 0x or $
// before them", "no digits", "larger than 0xFFFFFFFF". Empty when
// ParseAddressText reads it.
[[nodiscard]] std::string AddressTextFault(std::string_view text);

} // namespace marbek
