/*
 * Picks the base from the prefix, strips it and leaves the remaining checks to ParseDigits, so a
 * bare "$" or "0x" comes out empty.
 */
#include "AddressText.h"

#include "Digits.h"

namespace marbek {

std::optional<std::uint32_t> ParseAddressText(std::string_view text) noexcept {
    unsigned base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with('$')) {
        text.remove_prefix(1);
        base = 16;
    }
    const auto value = ParseDigits(text, base, 0xFFFFFFFFU);
    return value ? std::optional(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

} // namespace marbek
