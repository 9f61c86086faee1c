#include "HexReader.h"

#include "Crc16.h"
#include "EpromTypes.h"
#include "InputFile.h"

#include <algorithm>
#include <array>
#include <span>

namespace marbek {
namespace {

// Value of each character as a hexadecimal digit, -1 for any other character.
constexpr std::array<std::int8_t, 256> MakeNibbleTable() noexcept {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<std::int8_t>(10 + i);
        table['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}

constexpr std::array<std::int8_t, 256> kNibble = MakeNibbleTable();

// The byte written as two hexadecimal digits at pos, or -1 when either is not
// a digit. The caller has checked that both characters exist.
inline int HexByteAt(std::string_view line, std::size_t pos) noexcept {
    const int high = kNibble[static_cast<unsigned char>(line[pos])];
    const int low = kNibble[static_cast<unsigned char>(line[pos + 1])];
    return (high | low) < 0 ? -1 : high * 16 + low;
}

// What the data records of one load have written so far.
struct WrittenSpan {
    bool any = false;
    std::uint32_t lowest = 0;
    std::uint32_t highestEnd = 0;

    void Add(std::uint32_t address, std::uint32_t count) noexcept {
        lowest = any ? std::min(lowest, address) : address;
        highestEnd = any ? std::max(highestEnd, address + count) : address + count;
        any = true;
    }
};

void DescribeSpan(const WrittenSpan& span, ConstImageSpan buffer, sMemory& record) noexcept {
    record.StartAddress = span.any ? span.lowest : 0;
    record.ByteCount = span.any ? span.highestEnd - span.lowest : 0;
    record.Crc16 = Crc16Of(buffer.subspan(record.StartAddress, record.ByteCount));
}

// Value of a base address record (two data bytes, high byte first) as a base.
std::uint64_t BaseOf(const HexRecord& rec) noexcept {
    const std::uint64_t value = (static_cast<std::uint64_t>(rec.data[0]) << 8) | rec.data[1];
    return rec.type == HEX_SEGMENT_BASE ? value << 4 : value << 16;
}

// ParseHexRecord into a record the caller keeps: a load parses thousands of
// lines, and a fresh record each time (255 data bytes zeroed, then copied out
// of the optional) cost as much as the parse itself. Only the first
// rec.count data bytes are written; on failure rec holds no meaning.
bool ParseHexRecordInto(std::string_view line, HexRecord& rec) noexcept {
    constexpr std::size_t kHeaderChars = 9; // ":" count address type
    if (line.size() < kHeaderChars + 2 || line[0] != ':') {
        return false;
    }
    const int count = HexByteAt(line, 1);
    const int addressHigh = HexByteAt(line, 3);
    const int addressLow = HexByteAt(line, 5);
    const int type = HexByteAt(line, 7);
    if ((count | addressHigh | addressLow | type) < 0 || type > HEX_LINEAR_START ||
        line.size() < kHeaderChars + 2 * static_cast<std::size_t>(count) + 2) {
        return false;
    }
    rec.type = static_cast<std::uint8_t>(type);
    rec.count = static_cast<std::uint8_t>(count);
    rec.address = static_cast<std::uint16_t>(addressHigh << 8 | addressLow);
    unsigned sum = static_cast<unsigned>(count + addressHigh + addressLow + type);
    for (std::size_t i = 0; i <= rec.count; ++i) {
        const int byte = HexByteAt(line, kHeaderChars + 2 * i);
        if (byte < 0) {
            return false;
        }
        if (i < rec.count) {
            rec.data[i] = static_cast<std::uint8_t>(byte);
        }
        sum += static_cast<unsigned>(byte); // the last byte is the checksum
    }
    const bool isBase = rec.type == HEX_SEGMENT_BASE || rec.type == HEX_LINEAR_BASE;
    return (sum & 0xFFU) == 0 && !(isBase && rec.count != 2);
}

} // namespace

HexLine ReadHexLine(ByteReader& input, std::string& line) {
    line.clear();
    if (input.Peek() == ByteReader::kEnd) {
        return HEX_LINE_NONE;
    }
    for (int c = input.Peek(); c != ByteReader::kEnd; c = input.Peek()) {
        if (c == '\n' || c == '\r') {
            (void)input.Get();
            if (c == '\r' && input.Peek() == '\n') {
                (void)input.Get();
            }
            break;
        }
        if (line.size() == kMaxHexRecordChars) {
            return HEX_LINE_CUT;
        }
        line.push_back(static_cast<char>(input.Get()));
    }
    return HEX_LINE_WHOLE;
}

void SkipHexLineRest(ByteReader& input) {
    std::string rest;
    while (ReadHexLine(input, rest) == HEX_LINE_CUT) {
    }
}

bool IsBlankHexLine(std::string_view line) noexcept {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::optional<HexRecord> ParseHexRecord(std::string_view line) noexcept {
    HexRecord rec;
    if (!ParseHexRecordInto(line, rec)) {
        return std::nullopt;
    }
    return rec;
}

HexLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    record.Crc16 = 0;
    ApplyEpromIndex(record, epromItemIndex);
    const FilePtr file = OpenInputFile(record.FileNameBuf());
    if (!file) {
        return {HEX_NOT_OPEN, 0};
    }

    HexLoadResult result;
    WrittenSpan span;
    std::uint64_t base = 0;
    std::uint32_t lineNo = 0;
    std::string line;
    line.reserve(kMaxHexRecordChars);
    HexRecord rec;
    ByteReader input(file.get());
    bool reading = true;
    for (HexLine got; reading && (got = ReadHexLine(input, line)) != HEX_LINE_NONE;) {
        ++lineNo;
        const bool blank = IsBlankHexLine(line);
        if (!blank && !ParseHexRecordInto(line, rec)) {
            result = {HEX_BAD_RECORD, lineNo}; // the rest of a long bad line need not be read
            break;
        }
        if (got == HEX_LINE_CUT) {
            SkipHexLineRest(input); // ignored text after the checksum, however long
        }
        if (blank) {
            continue;
        }
        switch (rec.type) {
        case HEX_DATA: {
            const std::uint64_t address = base + rec.address;
            if (address + rec.count > kImageSize) {
                result.code = HEX_PAST_END;
                reading = false;
            } else if (rec.count == 0) {
                reading = false; // a data record without bytes ends the file like an end record
            } else {
                const auto at = static_cast<std::uint32_t>(address);
                std::copy_n(rec.data.begin(), rec.count, buffer.begin() + at);
                span.Add(at, rec.count);
            }
            break;
        }
        case HEX_END:
            reading = false;
            break;
        case HEX_SEGMENT_BASE:
        case HEX_LINEAR_BASE:
            base = BaseOf(rec);
            break;
        default: // start address records: checked above, nothing to load
            break;
        }
    }

    DescribeSpan(span, buffer, record);
    if (result.code == HEX_NO_DATA && span.any) {
        result.code = record.ByteCount > record.EpromSize ? HEX_OVER_CAPACITY : HEX_OK;
    }
    return result;
}

} // namespace marbek
