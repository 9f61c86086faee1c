#include "HexReader.h"

#include <span>

namespace marbek {
namespace {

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
    std::array<std::uint8_t, 4> header{}; // count, address (high byte first), type
    unsigned sum = 0;
    if (!DecodeHexBytes(line.substr(1), header, sum) || header[3] > HEX_LINEAR_START) {
        return false;
    }
    rec.count = header[0];
    rec.address = static_cast<std::uint16_t>(header[1] << 8 | header[2]);
    rec.type = header[3];
    const std::size_t checksumAt = kHeaderChars + 2 * static_cast<std::size_t>(rec.count);
    if (line.size() < checksumAt + 2 ||
        !DecodeHexBytes(line.substr(kHeaderChars), std::span(rec.data).first(rec.count), sum)) {
        return false;
    }
    const int checksum = HexByteAt(line, checksumAt);
    const bool isBase = rec.type == HEX_SEGMENT_BASE || rec.type == HEX_LINEAR_BASE;
    return checksum >= 0 && ((sum + static_cast<unsigned>(checksum)) & 0xFFU) == 0 &&
           !(isBase && rec.count != 2) && IsRecordTrailer(line.substr(checksumAt + 2));
}

// What is wrong with a line that ParseHexRecordInto refused, in the order a
// reader of the line meets it. Kept apart from the parse, which runs for
// every line and must stay lean.
LoadFault DiagnoseHexLine(std::string_view line) noexcept {
    constexpr std::size_t kLengthAt = 1;
    constexpr std::size_t kHeaderChars = 9;
    if (line.empty() || line[0] != ':') {
        return {LoadFaultKind::NotARecord};
    }
    if (line.size() < kLengthAt + 2) {
        return {LoadFaultKind::LineCut};
    }
    if (LoadFault fault = NonHexadecimalFault(line, kLengthAt, kLengthAt + 2);
        fault.kind != LoadFaultKind::None) {
        return fault;
    }
    const int count = HexByteAt(line, kLengthAt);
    // After the length: address (2), type, the data and the checksum.
    if (LoadFault fault = LengthFault(line, kLengthAt, static_cast<std::uint64_t>(count) + 4);
        fault.kind != LoadFaultKind::None) {
        return fault;
    }
    const int type = HexByteAt(line, 7);
    if (type > HEX_LINEAR_START) {
        return {LoadFaultKind::RecordType, static_cast<std::uint64_t>(type)};
    }
    unsigned sum = 0;
    const std::size_t checksumAt = kHeaderChars + 2 * static_cast<std::size_t>(count);
    for (std::size_t at = kLengthAt; at < checksumAt; at += 2) {
        sum += static_cast<unsigned>(HexByteAt(line, at));
    }
    const auto stated = static_cast<unsigned>(HexByteAt(line, checksumAt));
    if (const unsigned given = (0x100U - (sum & 0xFFU)) & 0xFFU; given != stated) {
        return {LoadFaultKind::Checksum, stated, 0, given};
    }
    if ((type == HEX_SEGMENT_BASE || type == HEX_LINEAR_BASE) && count != 2) {
        return {LoadFaultKind::LengthForType, static_cast<std::uint64_t>(count), 2};
    }
    return {LoadFaultKind::TextAfterRecord};
}

// The Intel HEX rules for each line of a load; keeps the base address from
// line to line.
class HexParser final : public RecordParser {
  public:
    RecordStep TakeLine(std::string_view line, ImageWriter& image, LoadFault& fault) override {
        if (!ParseHexRecordInto(line, rec_)) {
            fault = DiagnoseHexLine(line);
            return RecordStep::Bad;
        }
        switch (rec_.type) {
        case HEX_DATA:
            if (!StoreData(image)) {
                return RecordStep::PastEnd;
            }
            // A data record without bytes ends the file like an end record;
            // some old tools end a file that way and pad it with junk.
            return rec_.count == 0 ? RecordStep::SoftEnd : RecordStep::Next;
        case HEX_END:
            return RecordStep::End;
        case HEX_SEGMENT_BASE:
        case HEX_LINEAR_BASE:
            base_ = BaseOf(rec_);
            segmented_ = rec_.type == HEX_SEGMENT_BASE;
            return RecordStep::Next;
        default: // start address records: checked, nothing to load
            return RecordStep::Next;
        }
    }

    bool StartsRecord(std::string_view line) const noexcept override {
        return !line.empty() && line[0] == ':';
    }

    bool StartsDataRecord(std::string_view line) const noexcept override {
        return line.size() >= 9 && line[0] == ':' && HexByteAt(line, 1) > 0 &&
               HexByteAt(line, 7) == HEX_DATA;
    }

  private:
    // Stores the data record's bytes at base + address. In a segment (type
    // 02) the address wraps within its 64 KB, as the format has it and
    // srec_cat reads it: F000:FFF8 with 16 bytes puts bytes 8 to 15 at
    // 0xF0000. Without a base record, and past a linear base (type 04), the
    // address runs on, and reaching past 0xFFFF without a base address is
    // data past the image's end.
    bool StoreData(ImageWriter& image) noexcept {
        const auto bytes = std::span(rec_.data.data(), rec_.count);
        const std::size_t inSegment = kImageSize - rec_.address;
        if (!segmented_ || bytes.size() <= inSegment) {
            return image.Store(base_ + rec_.address, bytes);
        }
        return image.Store(base_ + rec_.address, bytes.first(inSegment)) &&
               image.Store(base_, bytes.subspan(inSegment));
    }

    std::uint64_t base_ = 0;
    bool segmented_ = false; // base_ came from a type 02 record
    HexRecord rec_;          // kept: see ParseHexRecordInto
};

} // namespace

std::optional<HexRecord> ParseHexRecord(std::string_view line) noexcept {
    HexRecord rec;
    if (!ParseHexRecordInto(line, rec)) {
        return std::nullopt;
    }
    return rec;
}

RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                             InputFile& input) {
    HexParser parser;
    return LoadRecordFile(buffer, record, epromItemIndex, parser, input);
}

RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    return LoadNamedRecordFile(LoadHexFile, buffer, record, epromItemIndex);
}

} // namespace marbek
