#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marbek {

// Converts a typed number the way the option fields have always accepted it:
// leading blanks, an optional sign, then decimal digits, or hexadecimal digits
// after "$", "x" or "0x" (either case of x). Decimal values must fit a signed
// 32-bit integer; hexadecimal values may use all 32 bits and wrap to signed
// (so "$FFFFFFFF" is -1). Anything else, the empty text and trailing blanks
// included, is not a number.
[[nodiscard]] std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept;

// "'<text>' ist kein gültiger Integerwert": the message users know for a
// text that is not a number.
[[nodiscard]] std::string IntConversionErrorText(std::string_view text);

// Raised by StrToInt; what() is IntConversionErrorText of the text.
class IntConversionError : public std::runtime_error {
  public:
    explicit IntConversionError(std::string_view text);
};

// TryStrToInt that raises IntConversionError for a text that is not a number.
[[nodiscard]] std::int32_t StrToInt(std::string_view text);

} // namespace marbek
