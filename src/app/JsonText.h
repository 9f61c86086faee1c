#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marbek {

// A value of one field of a JSON object: a text, a whole number, a truth
// value or a number with a fraction (written to three places).
using JsonValue = std::variant<std::string, std::int64_t, bool, double>;

struct JsonField {
    std::string name;
    JsonValue value;
};

// text as a JSON string, quotes included. Quote, backslash and the control
// characters are escaped (\n, \t, ..., \u001F, also DEL as \u007F); valid
// UTF-8 is kept as it is; a byte that is not part of valid UTF-8 (a file
// name in another code page, a truncated sequence, an overlong form, a
// surrogate) becomes U+FFFD, so that every text is one valid line.
[[nodiscard]] std::string JsonString(std::string_view text);

// The fields as one JSON object on one line, in their order, without a line end.
[[nodiscard]] std::string JsonObject(const std::vector<JsonField>& fields);

} // namespace marbek
