/*
 * Writes text into a printable form in one pass over its bytes, comparing each as unsigned char,
 * because bytes from 0x80 up could otherwise count as negative and UTF-8 would be escaped.
 */
#include "PrintableText.h"

#include "Digits.h"

namespace marbek {

std::string PrintableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            shown += "\\x" + HexDigits(byte, 2);
        }
    }
    return shown;
}

} // namespace marbek
