#include "HexDump.h"

#include <cstdio>

namespace marbek {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

std::string HexBytesText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t byte : bytes) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

std::string AddressText(std::size_t address) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%05zX", address);
    return text.data();
}

} // namespace

char DumpChar(std::uint8_t byte) noexcept {
    return (byte >= 0x01 && byte <= 0x7F) ? static_cast<char>(byte) : '.';
}

DumpRow MakeDumpRow(std::span<const std::uint8_t> bytes, std::size_t row) {
    const std::size_t first = row * kDumpBytesPerRow;
    const auto cells = bytes.subspan(first, kDumpBytesPerRow);
    std::string chars;
    chars.reserve(kDumpBytesPerRow);
    for (const std::uint8_t byte : cells) {
        chars += DumpChar(byte);
    }
    return {AddressText(first), HexBytesText(cells.first(8)), "-", HexBytesText(cells.last(8)),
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

} // namespace marbek
