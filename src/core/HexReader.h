#pragma once

#include "Memory.h"
#include "RecordFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

enum HexRecordType : std::uint8_t {
    HEX_DATA = 0x00,
    HEX_END = 0x01,
    HEX_SEGMENT_BASE = 0x02, // base = value * 16
    HEX_SEGMENT_START = 0x03,
    HEX_LINEAR_BASE = 0x04, // base = value * 65536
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
inline constexpr std::size_t kMaxHexRecordChars = kMaxRecordLineChars;

// Parses one record line: ":", count, address, type, data and checksum as
// upper- or lower-case hexadecimal digits; only record trailer text
// (IsRecordTrailer: blanks, tabs, CR, Ctrl-Z) may follow the checksum.
// Empty when the line is not a well-formed record: no ":", a character that
// is not a hexadecimal digit, too few characters, other text after the
// checksum, a checksum that does not add up, a type above 05, or a base
// address record whose count is not 2.
[[nodiscard]] std::optional<HexRecord> ParseHexRecord(std::string_view line) noexcept;

// Reads one line of an Intel HEX file: the line reader that every record
// format shares (RecordLineReader), under the name the HEX reader knows it by.
[[nodiscard]] inline RecordLine ReadHexLine(RecordLineReader& input, std::string_view& line) {
    return input.Read(line);
}

// Loads input, the Intel HEX file named by record.FileNameBuf(), into buffer. The
// result codes are RecordResult's (RecordFile.h).
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex (the EPROM type box
// item) first. Data records store their bytes at base + address, where the
// base comes from the last type 02 or 04 record (after a type 02 record the
// address wraps within its 64 KB segment); type 03 and 05 records are
// checked and skipped. Reading ends at the end record (or a data record
// without bytes), at end of file, at a bad line (RecordResult::BadRecord, the result's
// fault saying what is wrong) or at a record past 0xFFFF (RecordResult::PastEnd).
// Blank lines are skipped. Junk may follow the end record, but a data record
// with data after it is RecordResult::BadRecord (DataAfterEnd); junk may follow a data
// record without bytes, but a later line starting with ":" is RecordResult::BadRecord
// (RecordAfterEnd): records there would otherwise be dropped unseen.
//
// The record then describes the bytes stored:
// StartAddress is the lowest address written, ByteCount the span up to the
// highest end address, Crc16 the CRC-16 of the buffer over that span (all 0
// when nothing was stored). The capacity test compares that span with EpromSize.
[[nodiscard]] RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                           InputFile& input);

// The same with the file read in plan's parts (LoadRecordFile): what the
// tests compare with a load in one part.
[[nodiscard]] RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                           InputFile& input, ChunkPlan plan);

// The same for the file named by record.FileNameBuf(), opened here
// (LoadNamedRecordFile): RecordResult::NotOpen when it does not open, leaving
// every other field and the buffer unchanged.
[[nodiscard]] RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex);

} // namespace marbek
