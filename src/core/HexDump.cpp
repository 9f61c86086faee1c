#include "HexDump.h"

#include "Digits.h"

#include <algorithm>

namespace marbek {
namespace {

// Each text is made at its final size and filled in place: a 64 KB dump has
// 4,096 rows, and a formatted print or a growing string per cell costs more
// than the cell itself.
std::string HexBytesText(std::span<const std::uint8_t> bytes) {
    std::string text(bytes.size() * 3, ' ');
    char* out = text.data();
    for (const std::uint8_t byte : bytes) {
        out[0] = kHexDigits[byte >> 4];
        out[1] = kHexDigits[byte & 0x0F];
        out += 3;
    }
    return text;
}

} // namespace

char DumpChar(std::uint8_t byte) noexcept {
    return (byte >= 0x01 && byte <= 0x7F) ? static_cast<char>(byte) : '.';
}

DumpRow MakeDumpRow(std::span<const std::uint8_t> bytes, std::size_t row) {
    const std::size_t first = row * kDumpBytesPerRow;
    const auto cells = bytes.subspan(first, kDumpBytesPerRow);
    std::string chars(kDumpBytesPerRow, '.');
    for (std::size_t i = 0; i < kDumpBytesPerRow; ++i) {
        chars[i] = DumpChar(cells[i]);
    }
    return {HexDigits(first, 5), HexBytesText(cells.first(8)), "-", HexBytesText(cells.last(8)),
            std::move(chars)};
}

std::vector<DumpRow> MakeDumpRows(std::span<const std::uint8_t> bytes) {
    std::vector<DumpRow> rows;
    rows.reserve(DumpRowCount(bytes.size()));
    for (std::size_t row = 0; row < DumpRowCount(bytes.size()); ++row) {
        rows.push_back(MakeDumpRow(bytes, row));
    }
    return rows;
}

std::string PrintableDumpChars(std::string chars) {
    std::replace_if(
        chars.begin(), chars.end(),
        [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte > 0x7E;
        },
        '.');
    return chars;
}

} // namespace marbek
