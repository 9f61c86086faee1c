#include "HexReader.h"

#include <algorithm>
#include <memory>
#include <span>

namespace marbek {
namespace {

// The characters before a record's data: ":", count, address, type.
constexpr std::size_t kHeaderChars = 9;

// A record's bytes as its line writes them, decoded: count, address (high
// byte first), type, the data and the checksum.
class RawHexRecord {
  public:
    static constexpr std::size_t kHeaderBytes = 4;

    [[nodiscard]] std::uint8_t Count() const noexcept { return bytes_[0]; }
    [[nodiscard]] std::uint16_t Address() const noexcept {
        return static_cast<std::uint16_t>(bytes_[1] << 8 | bytes_[2]);
    }
    [[nodiscard]] std::uint8_t Type() const noexcept { return bytes_[3]; }
    [[nodiscard]] std::span<const std::uint8_t> Data() const noexcept {
        return std::span(bytes_).subspan(kHeaderBytes, Count());
    }
    // Room for a record of count data bytes with its header and checksum.
    [[nodiscard]] std::span<std::uint8_t> Whole(std::size_t count) noexcept {
        return std::span(bytes_).first(kHeaderBytes + count + 1);
    }

  private:
    std::array<std::uint8_t, kHeaderBytes + 255 + 1> bytes_{};
};

// Value of a base address record (two data bytes, high byte first) as a base.
std::uint64_t BaseOf(const RawHexRecord& rec) noexcept {
    const auto data = rec.Data();
    const std::uint64_t value = (static_cast<std::uint64_t>(data[0]) << 8) | data[1];
    return rec.Type() == HEX_SEGMENT_BASE ? value << 4 : value << 16;
}

// Parses a line into a record the caller keeps: a load parses thousands of
// lines, and a fresh record each time cost as much as the parse itself. The
// digits from the count to the checksum are decoded and added up in one
// pass; on failure rec holds no meaning.
bool ParseHexRecordInto(std::string_view line, RawHexRecord& rec) noexcept {
    if (line.size() < kHeaderChars + 2 || line[0] != ':') {
        return false;
    }
    const int count = HexByteAt(line, 1);
    if (count < 0) {
        return false;
    }
    const std::size_t checksumAt = kHeaderChars + 2 * static_cast<std::size_t>(count);
    unsigned sum = 0;
    if (line.size() < checksumAt + 2 ||
        !DecodeHexBytes(line.substr(1), rec.Whole(static_cast<std::size_t>(count)), sum)) {
        return false;
    }
    const bool isBase = rec.Type() == HEX_SEGMENT_BASE || rec.Type() == HEX_LINEAR_BASE;
    return (sum & 0xFFU) == 0 && rec.Type() <= HEX_LINEAR_START && !(isBase && count != 2) &&
           (line.size() == checksumAt + 2 || IsRecordTrailer(line.substr(checksumAt + 2)));
}

// What is wrong with a line that ParseHexRecordInto refused, in the order a
// reader of the line meets it. Kept apart from the parse, which runs for
// every line and must stay lean.
LoadFault DiagnoseHexLine(std::string_view line) noexcept {
    constexpr std::size_t kLengthAt = 1;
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
        switch (rec_.Type()) {
        case HEX_DATA:
            if (!StoreData(image)) {
                return RecordStep::PastEnd;
            }
            // A data record without bytes ends the file like an end record;
            // some old tools end a file that way and pad it with junk.
            return rec_.Count() == 0 ? RecordStep::SoftEnd : RecordStep::Next;
        case HEX_END:
            return RecordStep::End;
        case HEX_SEGMENT_BASE:
        case HEX_LINEAR_BASE:
            base_ = BaseOf(rec_);
            segmented_ = rec_.Type() == HEX_SEGMENT_BASE;
            return RecordStep::Next;
        default: // start address records: checked, nothing to load
            return RecordStep::Next;
        }
    }

    // Data records with data, each a whole line ended by LF or CR LF with
    // nothing after its checksum, that store without wrapping in a segment
    // and without reaching past the image: the lines of a large file.
    std::size_t TakePlainRecords(std::string_view text, ImageWriter& image,
                                 std::uint32_t& lineNo) override {
        std::size_t at = 0;
        while (const std::size_t taken = PlainDataRecordAt(text.substr(at))) {
            if (!StoreData(image)) {
                // Data past the image: TakeLine reads the line again and
                // stops the load. The failed Store stored nothing and only
                // noted the record's addresses, which noting again keeps.
                break;
            }
            at += taken;
            ++lineNo;
        }
        return at;
    }

    std::unique_ptr<RecordParser> Fresh() const override { return std::make_unique<HexParser>(); }

    bool TakesAsFresh() const noexcept override { return base_ == 0 && !segmented_; }

    bool StartsRecord(std::string_view line) const noexcept override {
        return !line.empty() && line[0] == ':';
    }

    bool StartsDataRecord(std::string_view line) const noexcept override {
        return line.size() >= 9 && line[0] == ':' && HexByteAt(line, 1) > 0 &&
               HexByteAt(line, 7) == HEX_DATA;
    }

  private:
    // The characters of the plain data record that text starts with, its
    // terminator included, parsed into rec_; 0 when text does not start
    // with one (TakePlainRecords).
    std::size_t PlainDataRecordAt(std::string_view text) noexcept {
        if (text.size() < kHeaderChars + 2 || text[0] != ':') {
            return 0;
        }
        const int count = HexByteAt(text, 1);
        if (count <= 0) {
            return 0;
        }
        const std::size_t length = kHeaderChars + 2 * static_cast<std::size_t>(count) + 2;
        if (text.size() <= length || (text[length] != '\n' && text[length] != '\r')) {
            return 0; // no terminator
        }
        const bool crLf = text[length] == '\r';
        if (crLf && (text.size() <= length + 1 || text[length + 1] != '\n')) {
            return 0; // a lone CR, or one whose LF may not have been read yet
        }
        if (!ParseHexRecordInto(text.substr(0, length), rec_) || rec_.Type() != HEX_DATA ||
            (segmented_ && rec_.Address() + std::size_t{rec_.Count()} > kImageSize)) {
            return 0;
        }
        return length + (crLf ? 2 : 1);
    }

    // Stores the data record's bytes at base + address. In a segment (type
    // 02) the address wraps within its 64 KB, as the format has it and
    // srec_cat reads it: F000:FFF8 with 16 bytes puts bytes 8 to 15 at
    // 0xF0000. Without a base record, and past a linear base (type 04), the
    // address runs on, and reaching past 0xFFFF without a base address is
    // data past the image's end.
    bool StoreData(ImageWriter& image) noexcept {
        const auto bytes = rec_.Data();
        const std::size_t inSegment = kImageSize - rec_.Address();
        if (!segmented_ || bytes.size() <= inSegment) {
            return image.Store(base_ + rec_.Address(), bytes);
        }
        return image.Store(base_ + rec_.Address(), bytes.first(inSegment)) &&
               image.Store(base_, bytes.subspan(inSegment));
    }

    std::uint64_t base_ = 0;
    bool segmented_ = false; // base_ came from a type 02 record
    RawHexRecord rec_;       // kept: see ParseHexRecordInto
};

} // namespace

std::optional<HexRecord> ParseHexRecord(std::string_view line) noexcept {
    RawHexRecord raw;
    if (!ParseHexRecordInto(line, raw)) {
        return std::nullopt;
    }
    HexRecord rec;
    rec.type = raw.Type();
    rec.address = raw.Address();
    rec.count = raw.Count();
    const auto data = raw.Data();
    std::copy(data.begin(), data.end(), rec.data.begin());
    return rec;
}

RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                             InputFile& input) {
    HexParser parser;
    return LoadRecordFile(buffer, record, epromItemIndex, parser, input);
}

RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                             InputFile& input, ChunkPlan plan) {
    HexParser parser;
    return LoadRecordFile(buffer, record, epromItemIndex, parser, input, plan);
}

RecordLoadResult LoadHexFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    return LoadNamedRecordFile(LoadHexFile, buffer, record, epromItemIndex);
}

} // namespace marbek
