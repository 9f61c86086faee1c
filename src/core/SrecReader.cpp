#include "SrecReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace marbek {
namespace {

// "S", the type digit and two digits of count.
constexpr std::size_t kHeaderChars = 4;
static_assert(kHeaderChars + 2 * 255 <= kMaxRecordLineChars,
              "the line reader must keep a whole S-record of 255 bytes");

// Bytes of address of each record type S0..S9; 0 for S4, which has no meaning.
constexpr std::array<std::size_t, 10> kAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

enum class SrecKind { Header, Data, Count, Start };

constexpr SrecKind KindOf(int type) noexcept {
    switch (type) {
    case 0:
        return SrecKind::Header;
    case 1:
    case 2:
    case 3:
        return SrecKind::Data;
    case 5:
    case 6:
        return SrecKind::Count;
    default:
        return SrecKind::Start;
    }
}

// The record type digit of a line, or -1 when the line does not start with
// "S" and a known type digit (S4 is reserved).
int TypeOf(std::string_view line) noexcept {
    if (line.size() < kHeaderChars || line[0] != 'S' || line[1] < '0' || line[1] > '9' ||
        line[1] == '4') {
        return -1;
    }
    return line[1] - '0';
}

// The least (LengthBelowType) or the one (LengthForType) length a record
// of this kind takes: its address and checksum, and for count and start
// address records nothing else.
LoadFault FormFault(SrecKind kind, std::size_t count, std::size_t addressBytes) noexcept {
    const bool exact = kind == SrecKind::Count || kind == SrecKind::Start;
    const std::size_t form = addressBytes + 1;
    if (exact ? count == form : count >= form) {
        return {};
    }
    return {exact ? LoadFaultKind::LengthForType : LoadFaultKind::LengthBelowType, count, form};
}

// What is wrong with a line that the parser refused, in the order a reader
// of the line meets it. Kept apart from the parse, which must stay lean.
LoadFault DiagnoseSrecLine(std::string_view line) noexcept {
    constexpr std::size_t kLengthAt = 2;
    if (line.empty() || line[0] != 'S') {
        return {LoadFaultKind::NotARecord};
    }
    if (line.size() < 2) {
        return {LoadFaultKind::LineCut};
    }
    if (line[1] < '0' || line[1] > '9' || line[1] == '4') {
        return {LoadFaultKind::RecordType, static_cast<unsigned char>(line[1])};
    }
    if (line.size() < kHeaderChars) {
        return {LoadFaultKind::LineCut};
    }
    if (LoadFault fault = NonHexadecimalFault(line, kLengthAt, kHeaderChars);
        fault.kind != LoadFaultKind::None) {
        return fault;
    }
    const int type = line[1] - '0';
    const auto count = static_cast<std::size_t>(HexByteAt(line, kLengthAt));
    if (LoadFault fault =
            FormFault(KindOf(type), count, kAddressBytes[static_cast<std::size_t>(type)]);
        fault.kind != LoadFaultKind::None) {
        return fault;
    }
    if (LoadFault fault = LengthFault(line, kLengthAt, count); fault.kind != LoadFaultKind::None) {
        return fault;
    }
    unsigned sum = static_cast<unsigned>(count);
    const std::size_t checksumAt = kHeaderChars + 2 * (count - 1);
    for (std::size_t at = kHeaderChars; at < checksumAt; at += 2) {
        sum += static_cast<unsigned>(HexByteAt(line, at));
    }
    const auto stated = static_cast<unsigned>(HexByteAt(line, checksumAt));
    if (const unsigned given = ~sum & 0xFFU; given != stated) {
        return {LoadFaultKind::Checksum, stated, 0, given};
    }
    return {LoadFaultKind::TextAfterRecord};
}

// The S-record rules for each line of a load; counts the data records for
// the count records.
class SrecParser final : public RecordParser {
  public:
    RecordStep TakeLine(std::string_view line, ImageWriter& image, LoadFault& fault) override {
        const int type = TypeOf(line);
        const int count = type < 0 ? -1 : HexByteAt(line, 2);
        if (count < 0) {
            fault = DiagnoseSrecLine(line);
            return RecordStep::Bad;
        }
        const SrecKind kind = KindOf(type);
        const std::size_t addressBytes = kAddressBytes[static_cast<std::size_t>(type)];
        const auto byteCount = static_cast<std::size_t>(count);
        if (FormFault(kind, byteCount, addressBytes).kind != LoadFaultKind::None ||
            !ReadBytes(line, byteCount) ||
            !IsRecordTrailer(line.substr(kHeaderChars + 2 * byteCount))) {
            fault = DiagnoseSrecLine(line);
            return RecordStep::Bad;
        }
        switch (kind) {
        case SrecKind::Start:
            return RecordStep::End;
        case SrecKind::Header:
            return RecordStep::Next; // checked, nothing to load
        case SrecKind::Count:
            return TakeCount(AddressOf(addressBytes), fault);
        case SrecKind::Data:
            break;
        }
        ++dataRecords_;
        counted_ = false;
        const std::span<const std::uint8_t> data(bytes_.data() + addressBytes,
                                                 byteCount - addressBytes - 1);
        if (!data.empty() && !image.Store(AddressOf(addressBytes), data)) {
            return RecordStep::PastEnd;
        }
        return RecordStep::Next;
    }

    bool StartsRecord(std::string_view line) const noexcept override { return TypeOf(line) >= 0; }

    bool DataCounted() const noexcept override { return counted_; }

    bool StartsDataRecord(std::string_view line) const noexcept override {
        const int type = TypeOf(line);
        return type >= 0 && KindOf(type) == SrecKind::Data &&
               HexByteAt(line, 2) >
                   static_cast<int>(kAddressBytes[static_cast<std::size_t>(type)]) + 1;
    }

  private:
    // A count record must say how many data records came before it: one
    // that says more tells of a lost line, and the image would lack its data.
    RecordStep TakeCount(std::uint64_t said, LoadFault& fault) noexcept {
        if (said == dataRecords_) {
            counted_ = true;
            return RecordStep::Next;
        }
        fault = {LoadFaultKind::RecordCount, said, 0, dataRecords_};
        return RecordStep::Bad;
    }

    // Decodes the count bytes after the count (address, data, checksum) into
    // bytes_; false when the line is too short, holds a character that is
    // not a hexadecimal digit, or the checksum does not add up.
    bool ReadBytes(std::string_view line, std::size_t count) noexcept {
        if (line.size() < kHeaderChars + 2 * count) {
            return false;
        }
        // The sum of the count and the bytes after it, the last of them the checksum.
        unsigned sum = static_cast<unsigned>(count);
        // The checksum is the ones' complement of the sum of the other bytes.
        return DecodeHexBytes(line.substr(kHeaderChars), std::span(bytes_).first(count), sum) &&
               (sum & 0xFFU) == 0xFFU;
    }

    // The address the record's first bytes hold, high byte first.
    std::uint64_t AddressOf(std::size_t addressBytes) const noexcept {
        std::uint64_t address = 0;
        for (std::size_t i = 0; i < addressBytes; ++i) {
            address = address << 8 | bytes_[i];
        }
        return address;
    }

    std::array<std::uint8_t, 255> bytes_{}; // address, data and checksum of the current line
    std::uint64_t dataRecords_ = 0;         // S1, S2 and S3 records read so far
    bool counted_ = false;                  // a count record matched, no data record since
};

} // namespace

RecordLoadResult LoadSrecFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                              InputFile& input) {
    SrecParser parser;
    return LoadRecordFile(buffer, record, epromItemIndex, parser, input);
}

RecordLoadResult LoadSrecFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    return LoadNamedRecordFile(LoadSrecFile, buffer, record, epromItemIndex);
}

} // namespace marbek
