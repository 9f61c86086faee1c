#pragma once

#include <string>
#include <string_view>

namespace marbek {

// text with its control characters (below 0x20, and 0x7F) written as C
// escapes: \n, \r, \t, and \xHH for the rest. Every other byte, UTF-8
// included, stays as it is. For outside text (a file name) that goes into a
// line of output or of a log, where a line break would start a forged line.
[[nodiscard]] std::string PrintableText(std::string_view text);

} // namespace marbek
