#include "AddressText.h"

#include "Digits.h"
#include "PrintableText.h"

#include <algorithm>

namespace marbek {
namespace {

struct SplitAddress {
    std::string_view digits;
    unsigned base = 10;
};

SplitAddress SplitPrefix(std::string_view text) noexcept {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return {text.substr(2), 16};
    }
    if (text.starts_with('$')) {
        return {text.substr(1), 16};
    }
    return {text, 10};
}

bool IsDigitOf(char c, unsigned base) noexcept {
    const int digit = kHexDigitValue[static_cast<unsigned char>(c)];
    return digit >= 0 && static_cast<unsigned>(digit) < base;
}

} // namespace

std::optional<std::uint32_t> ParseAddressText(std::string_view text) noexcept {
    const SplitAddress split = SplitPrefix(text);
    const auto value = ParseDigits(split.digits, split.base, 0xFFFFFFFFU);
    return value ? std::optional(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

std::string AddressTextFault(std::string_view text) {
    if (ParseAddressText(text)) {
        return {};
    }
    const SplitAddress split = SplitPrefix(text);
    if (split.digits.empty()) {
        return "no digits";
    }
    const auto stray = std::find_if(split.digits.begin(), split.digits.end(),
                                    [&](char c) { return !IsDigitOf(c, split.base); });
    if (stray == split.digits.end()) {
        return "larger than 0xFFFFFFFF";
    }
    // "E000": hexadecimal digits that lack their prefix, not a decimal
    // number with a typing error.
    if (split.base == 10 && std::all_of(split.digits.begin(), split.digits.end(),
                                        [](char c) { return IsDigitOf(c, 16); })) {
        return "hexadecimal digits need 0x or $ before them";
    }
    const auto at = static_cast<std::size_t>(stray - split.digits.begin());
    return "'" + PrintableText(split.digits.substr(at, 1)) + "' is no " +
           (split.base == 16 ? "hexadecimal" : "decimal") + " digit";
}

} // namespace marbek
