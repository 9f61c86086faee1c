#include "IntText.h"

#include "Digits.h"

namespace marbek {
namespace {

// Splits off a hexadecimal prefix; returns true when one was there.
bool TakeHexPrefix(std::string_view& text) noexcept {
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        text.remove_prefix(1);
        return true;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        return true;
    }
    return false;
}

} // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept {
    while (text.starts_with(' ')) {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const bool hex = TakeHexPrefix(text);
    // Decimal magnitude may reach 2^31 for the negative limit; hex may use 32 bits.
    const std::uint64_t limit = hex ? 0xFFFFFFFFULL : (negative ? 0x80000000ULL : 0x7FFFFFFFULL);
    const auto magnitude = ParseDigits(text, hex ? 16 : 10, limit);
    if (!magnitude) {
        return std::nullopt;
    }
    // Two's complement wrap to 32 bits, as the hexadecimal form always did.
    const auto bits = static_cast<std::uint32_t>(negative ? (0 - *magnitude) : *magnitude);
    return static_cast<std::int32_t>(bits);
}

std::string IntConversionErrorText(std::string_view text) {
    return "'" + std::string(text) + "' ist kein gültiger Integerwert";
}

IntConversionError::IntConversionError(std::string_view text)
    : std::runtime_error(IntConversionErrorText(text)) {}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) {
        return *value;
    }
    throw IntConversionError(text);
}

} // namespace marbek
