#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marbek {

inline constexpr std::size_t kDumpBytesPerRow = 16;

// Column indices of a dump row.
enum DumpColumn : int {
    DUMP_ADDRESS = 0,
    DUMP_LOW = 1,
    DUMP_SEPARATOR = 2,
    DUMP_HIGH = 3,
    DUMP_CHARS = 4,
    DUMP_COLUMNS = 5,
};

// Header row texts; the separator column's header is never written.
inline constexpr std::array<std::string_view, DUMP_COLUMNS> kDumpHeader{"Address", "Low-Bytes", "",
                                                                        "High-Bytes", "Data"};

// The five cell texts of one data row:
//  address  5 upper-case hex digits of the row's first byte ("01230")
//  low      bytes 0..7 as "XX " each (24 characters, ending in a blank)
//  sep      "-"
//  high     bytes 8..15 in the same form
//  chars    the 16 bytes as characters: 0x01..0x7F as themselves (control
//           characters included), 0x00 and 0x80..0xFF as "."
using DumpRow = std::array<std::string, DUMP_COLUMNS>;

// The character column's form of one byte.
[[nodiscard]] char DumpChar(std::uint8_t byte) noexcept;

// A row's character column as a text page shows it (the command line's
// dump, the browser page): printable ASCII as itself, every other byte,
// control characters included, as ".".
[[nodiscard]] std::string PrintableDumpChars(std::string chars);

// Row `row` of the dump of bytes; addresses count from 0 at bytes[0].
// The row must lie wholly within bytes.
[[nodiscard]] DumpRow MakeDumpRow(std::span<const std::uint8_t> bytes, std::size_t row);

// Number of full rows for a byte count; a trailing group of fewer than 16
// bytes is not shown.
[[nodiscard]] constexpr std::size_t DumpRowCount(std::size_t byteCount) noexcept {
    return byteCount / kDumpBytesPerRow;
}

// All rows of a dump, first to last.
[[nodiscard]] std::vector<DumpRow> MakeDumpRows(std::span<const std::uint8_t> bytes);

} // namespace marbek
