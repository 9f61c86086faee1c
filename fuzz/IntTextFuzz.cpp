// The integer text conversion of the option fields, against a second
// reading of its rule: leading blanks, an optional sign, decimal digits within
// the signed 32-bit range, or hexadecimal digits after "$", "x" or "0x" within
// 32 bits (wrapping to signed); nothing else. Also: every 32-bit value reads
// back from its decimal and its "$" form, and StrToInt throws exactly when
// TryStrToInt finds no number.
#include "FuzzCheck.h"
#include "core/IntText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::int32_t> Reference(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::string_view digits = s.substr(i);
    if (digits.empty()) {
        return std::nullopt;
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (const char c : digits) {
        const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
        const std::size_t d = kDigits.find(lower);
        if (d == std::string_view::npos || d >= static_cast<std::size_t>(base)) {
            return std::nullopt;
        }
    }
    // Leading zeros aside, more than ten digits are past any limit; ten fit
    // 64 bits in either base, so no early cut-off is needed to get right.
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    if (digits.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
        value = value * static_cast<unsigned>(base) + kDigits.find(lower);
    }
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFU : (negative ? 0x80000000U : 0x7FFFFFFFU);
    if (value > limit) {
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = marbek::TryStrToInt(text);
    FUZZ_CHECK(value == Reference(text));
    try {
        const std::int32_t thrown = marbek::StrToInt(text);
        FUZZ_CHECK(value && thrown == *value);
    } catch (const marbek::IntConversionError& e) {
        FUZZ_CHECK(!value);
        // what() is a C string: it ends at a NUL byte of the text.
        const std::string message = marbek::IntConversionErrorText(text);
        FUZZ_CHECK(std::string_view(e.what()) == std::string_view(message.c_str()));
    }

    if (size >= 4) {
        std::int32_t number = 0;
        std::memcpy(&number, data, sizeof number);
        char decimal[16];
        char hex[16];
        std::snprintf(decimal, sizeof decimal, "%d", number);
        std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(number));
        FUZZ_CHECK(marbek::TryStrToInt(decimal) == number);
        FUZZ_CHECK(marbek::TryStrToInt(hex) == number);
    }
    return 0;
}
