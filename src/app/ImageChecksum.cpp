#include "ImageChecksum.h"

#include "core/Crc16.h"
#include "core/Digits.h"
#include "core/EpromTypes.h"
#include "core/PrintableText.h"

#include <algorithm>

namespace marbek {
namespace {

std::string Extent(std::uint64_t first, std::uint64_t last) {
    return HexText(first, 4) + "-" + HexText(last, 4);
}

// A run of addresses for the load line: one address alone, or its extent.
std::string Run(std::uint64_t first, std::uint64_t last) {
    return first == last ? HexText(first, 4) : Extent(first, last);
}

// The range's addresses that count, as text: one run, or the two around the
// checksum's own bytes.
std::string CoveredText(const WrittenChecksum& written) {
    const std::uint64_t first = written.range.first;
    const std::uint64_t end = std::uint64_t{written.range.last} + 1;
    const std::uint64_t own = written.request.address;
    const std::uint64_t ownEnd = own + written.request.width;
    std::string text;
    if (own > first) {
        text = Run(first, std::min(own, end) - 1);
    }
    if (end > ownEnd) {
        text += (text.empty() ? "" : " and ") + Run(std::max(ownEnd, first), end - 1);
    }
    return text;
}

// The value of a checksum as its width shows it: 0x3A, 0x1234, 0x12345678.
std::string ValueText(std::uint32_t value, std::uint32_t width) {
    return HexText(value, static_cast<int>(2 * width));
}

// The value that width erased bytes read as.
std::uint32_t ErasedValue(std::uint32_t width) noexcept {
    return width >= 4 ? 0xFFFFFFFFU : (1U << (8 * width)) - 1;
}

// Widens the record's span to [first, last] as well, and its CRC to the new span.
void SpanAtLeast(sMemory& record, ConstImageSpan buffer, std::uint32_t first, std::uint32_t last) {
    std::uint32_t start = first;
    std::uint64_t end = std::uint64_t{last} + 1;
    if (record.ByteCount > 0) {
        start = std::min(start, record.StartAddress);
        end = std::max(end, std::uint64_t{record.StartAddress} + record.ByteCount);
    }
    record.StartAddress = start;
    record.ByteCount = static_cast<std::uint32_t>(end - start);
    record.Crc16 = Crc16Of(buffer.subspan(start, record.ByteCount));
}

} // namespace

std::string NotAChecksumText(std::string_view text) {
    return "'" + PrintableText(text) +
           "' is not a checksum: KIND@ADDR or KIND@ADDR:FROM-TO, KIND one of " +
           ChecksumKindNames() + " (-le after a wider one for little-endian)";
}

std::string ChecksumProblem(const ChecksumRequest& request, std::uint32_t capacity,
                            const std::string& eprom) {
    const AddressRange range = capacity > 0 ? ChecksumRange(request, capacity) : AddressRange{};
    const std::string lastAddress =
        "the " + eprom + "'s last address " + HexText(capacity > 0 ? capacity - 1 : 0, 4);
    std::string why;
    switch (FitChecksum(request, capacity)) {
    case ChecksumFit::Fits:
        return {};
    case ChecksumFit::NoEprom:
        why = "needs an EPROM type";
        break;
    case ChecksumFit::PastEprom:
        why = request.width == 1 ? "its byte at " + HexText(request.address, 4) + " lies past "
                                 : "its " + std::to_string(request.width) + " bytes from " +
                                       HexText(request.address, 4) + " reach past ";
        why += lastAddress;
        break;
    case ChecksumFit::EmptyRange:
        why = "the range " + Extent(range.first, range.last) + " is empty";
        break;
    case ChecksumFit::RangePastEprom:
        why = "the range " + Extent(range.first, range.last) + " reaches past " + lastAddress;
        break;
    case ChecksumFit::OnlyItself:
        why = "the range " + Extent(range.first, range.last) +
              " holds nothing but the checksum itself";
        break;
    }
    return ChecksumText(request) + ": " + why;
}

std::string ChecksumProblem(const ChecksumRequest& request, const LoadOptions& options) {
    const EpromType type = EpromTypeForIndex(options.epromItemIndex);
    return ChecksumProblem(request, type.size * options.lanes, EpromName(type, options.lanes));
}

std::string ChecksumValueText(const WrittenChecksum& written) {
    return ChecksumKindText(written.request) + " " +
           ValueText(written.value, written.request.width);
}

std::string ChecksumLine(const WrittenChecksum& written) {
    return "Checksum " + ChecksumValueText(written) + " written at " +
           HexText(written.request.address, 4) + " (over " + CoveredText(written) + ")";
}

void WriteImageChecksum(const ChecksumRequest& request, const ImageSlot& slot, LoadReport& report) {
    const std::uint32_t capacity = ImageCapacity(slot.record);
    const WrittenChecksum written = WriteChecksum(slot.buffer, request, capacity);
    const std::uint32_t last = request.address + request.width - 1;
    SpanAtLeast(slot.record, slot.buffer, std::min(written.range.first, request.address),
                std::max(written.range.last, last));
    report.lines.push_back(ChecksumLine(written));
    // Erased bytes are no data of the file's: nothing is lost there.
    if (written.replaced != written.value && written.replaced != ErasedValue(request.width)) {
        std::string warning = "Warning: the checksum at " + HexText(request.address, 4) +
                              " replaces " + ValueText(written.replaced, request.width) +
                              " loaded there";
        report.warnings.push_back(warning);
        report.lines.push_back(std::move(warning));
    }
    report.redrawDump = true;
    report.checksum = written;
}

} // namespace marbek
