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

// The S-record rules for each line of a load.
class SrecParser final : public RecordParser {
  public:
    RecordStep TakeLine(std::string_view line, ImageWriter& image) override {
        const int type = TypeOf(line);
        const int count = type < 0 ? -1 : HexByteAt(line, 2);
        if (count < 0) {
            return RecordStep::Bad;
        }
        const SrecKind kind = KindOf(type);
        const std::size_t addressBytes = kAddressBytes[static_cast<std::size_t>(type)];
        const auto byteCount = static_cast<std::size_t>(count);
        if (!CountFitsForm(kind, byteCount, addressBytes) || !ReadBytes(line, byteCount)) {
            return RecordStep::Bad;
        }
        if (!IsRecordTrailer(line.substr(kHeaderChars + 2 * byteCount))) {
            return RecordStep::Bad;
        }
        if (kind == SrecKind::Start) {
            return RecordStep::End;
        }
        if (kind != SrecKind::Data) {
            return RecordStep::Next; // header and record count: checked, nothing to load
        }
        const std::span<const std::uint8_t> data(bytes_.data() + addressBytes,
                                                 byteCount - addressBytes - 1);
        if (!data.empty() && !image.Store(AddressOf(addressBytes), data)) {
            return RecordStep::PastEnd;
        }
        return RecordStep::Next;
    }

    bool StartsRecord(std::string_view line) const noexcept override { return TypeOf(line) >= 0; }

  private:
    // Address and checksum at the least; count and start address records
    // hold nothing else.
    static bool CountFitsForm(SrecKind kind, std::size_t count, std::size_t addressBytes) noexcept {
        const bool exact = kind == SrecKind::Count || kind == SrecKind::Start;
        return exact ? count == addressBytes + 1 : count >= addressBytes + 1;
    }

    // Decodes the count bytes after the count (address, data, checksum) into
    // bytes_; false when the line is too short, holds a character that is
    // not a hexadecimal digit, or the checksum does not add up.
    bool ReadBytes(std::string_view line, std::size_t count) noexcept {
        if (line.size() < kHeaderChars + 2 * count) {
            return false;
        }
        unsigned sum = static_cast<unsigned>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int byte = HexByteAt(line, kHeaderChars + 2 * i);
            if (byte < 0) {
                return false;
            }
            bytes_[i] = static_cast<std::uint8_t>(byte);
            sum += static_cast<unsigned>(byte); // the last byte is the checksum
        }
        // The checksum is the ones' complement of the sum of the other bytes.
        return (sum & 0xFFU) == 0xFFU;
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
};

} // namespace

HexLoadResult LoadSrecFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    SrecParser parser;
    return LoadRecordFile(buffer, record, epromItemIndex, parser);
}

} // namespace marbek
