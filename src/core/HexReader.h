#pragma once

#include "ByteReader.h"
#include "Memory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// Result codes of LoadHexFile, written to the memo after "result ".
enum HexResult : std::uint32_t {
    HEX_NO_DATA = 0,       // the file opened, but no data record was read
    HEX_OVER_CAPACITY = 1, // data loaded; its span exceeds EpromSize
    HEX_PAST_END = 2,      // a record reaches past 0xFFFF; reading stopped there
    HEX_OK = 3,            // data loaded; its span fits EpromSize
    HEX_NOT_OPEN = 4,      // the file does not open (or is not a regular file)
    HEX_BAD_RECORD = 6,    // a line before the end record does not parse
};

enum HexRecordType : std::uint8_t {
    HEX_DATA = 0x00,
    HEX_END = 0x01,
    HEX_SEGMENT_BASE = 0x02, // base = value * 16
    HEX_SEGMENT_START = 0x03,
    HEX_LINEAR_BASE = 0x04,  // base = value * 65536
    HEX_LINEAR_START = 0x05,
};

// One parsed record line.
struct HexRecord {
    std::uint8_t type = HEX_DATA;
    std::uint16_t address = 0;
    std::uint8_t count = 0; // number of data bytes
    std::array<std::uint8_t, 255> data{};
};

// Longest record line: ":" + count + address + type + 255 data bytes + checksum.
inline constexpr std::size_t kMaxHexRecordChars = 1 + 2 + 4 + 2 + 2 * 255 + 2;

// What ReadHexLine found.
enum HexLine {
    HEX_LINE_NONE,  // end of file: no line was left
    HEX_LINE_WHOLE, // a line, its terminator consumed
    HEX_LINE_CUT,   // the first kMaxHexRecordChars characters of a longer line;
                    // the rest is still unread (SkipHexLineRest)
};

// Reads one line of a text file. A line ends at LF, CR, CR LF or end of file;
// the terminator is not stored. At most kMaxHexRecordChars characters are
// read into line (the rest of a longer line can only be text after a
// checksum, or make the record bad), so a line of any length costs bounded
// memory and, when it is bad, no time to read it to its end.
[[nodiscard]] HexLine ReadHexLine(ByteReader& input, std::string& line);

// Reads and drops the rest of a line that ReadHexLine cut.
void SkipHexLineRest(ByteReader& input);

// True for a line that holds nothing but blanks and tabs.
[[nodiscard]] bool IsBlankHexLine(std::string_view line) noexcept;

// Parses one record line: ":", count, address, type, data and checksum as
// upper- or lower-case hexadecimal digits; text after the checksum is ignored.
// Empty when the line is not a well-formed record: no ":", a character that
// is not a hexadecimal digit, too few characters, a checksum that does not
// add up, a type above 05, or a base address record whose count is not 2.
[[nodiscard]] std::optional<HexRecord> ParseHexRecord(std::string_view line) noexcept;

// How a HEX load ended: the result code and, for HEX_BAD_RECORD, the number
// of the offending line counted from 1.
struct HexLoadResult {
    std::uint32_t code = HEX_NO_DATA;
    std::uint32_t badLine = 0;
};

// Loads the Intel HEX file named by record.FileNameBuf() into buffer.
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex (the EPROM type box
// item) first. Data records store their bytes at base + address, where the
// base comes from the last type 02 or 04 record; type 03 and 05 records are
// checked and skipped. Reading ends at the end record (or a data record
// without bytes), at end of file, at a bad line (HEX_BAD_RECORD) or at a
// record past 0xFFFF (HEX_PAST_END). Blank lines are skipped.
//
// Whenever the file opened, the record then describes the bytes stored:
// StartAddress is the lowest address written, ByteCount the span up to the
// highest end address, Crc16 the CRC-16 of the buffer over that span (all 0
// when nothing was stored). The capacity test compares that span with EpromSize.
// HEX_NOT_OPEN leaves every other field and the buffer unchanged.
[[nodiscard]] HexLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex);

} // namespace marbek
