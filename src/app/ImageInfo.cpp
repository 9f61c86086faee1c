#include "ImageInfo.h"

#include "core/Crc16.h"
#include "core/Crc32.h"
#include "core/EpromTypes.h"
#include "core/ImageLanes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace marbek {
namespace {

constexpr std::uint8_t kZeroFill = 0x00;

// True when the two buffers differ only where each kept its fill: a byte the
// first read wrote and the second did not, or wrote otherwise, means the file
// changed between the reads.
bool DifferOnlyInFill(ConstImageSpan zeroFilled, ConstImageSpan erasedFilled) noexcept {
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (zeroFilled[i] != erasedFilled[i] &&
            (zeroFilled[i] != kZeroFill || erasedFilled[i] != kErasedByte)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::uint16_t Sum16Of(std::span<const std::uint8_t> bytes) noexcept {
    std::uint32_t sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum = (sum + byte) & 0xFFFFU;
    }
    return static_cast<std::uint16_t>(sum);
}

Checksums ChecksumsOf(std::span<const std::uint8_t> bytes) noexcept {
    return {Crc16Of(bytes), Crc32Of(bytes), Sum16Of(bytes)};
}

std::vector<AddressRange> WrittenRanges(ConstImageSpan zeroFilled, ConstImageSpan erasedFilled) {
    std::vector<AddressRange> ranges;
    bool inRun = false;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        const bool written = zeroFilled[i] == erasedFilled[i];
        const auto address = static_cast<std::uint32_t>(i);
        if (written && inRun) {
            ranges.back().last = address;
        } else if (written) {
            ranges.push_back({address, address});
        }
        inRun = written;
    }
    return ranges;
}

SpanInfo InspectSpan(ConstImageSpan buffer, std::uint32_t start, std::uint64_t size) {
    SpanInfo span{start, size, std::nullopt};
    if (size > 0 && !span.LeavesImage()) {
        span.sums = ChecksumsOf(buffer.subspan(start, static_cast<std::size_t>(size)));
    }
    return span;
}

namespace {

// The checksums and ranges of one image, once the two reads agree.
ImageInfo DescribeImage(const sMemory& record, ConstImageSpan zeroFilled, ConstImageSpan buffer,
                        std::uint64_t capacity) {
    ImageInfo info;
    info.written = WrittenRanges(zeroFilled, buffer);
    info.send = InspectSpan(buffer, record.StartAddress, record.ByteCount);
    info.capacity = InspectSpan(buffer, 0, capacity);
    return info;
}

// A lane of an image, in buffers of its own. Past the lane's end (a lane
// holds 64 KB / lanes) it keeps the fill of the image it came from, so
// that no written range is found there.
struct LaneCopy {
    sMemory record;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kImageSize);

    LaneCopy(const sMemory& image, ConstImageSpan buffer, std::uint32_t lanes, std::uint32_t lane,
             std::uint8_t fill) {
        DealLane(image, buffer, lanes, lane, record, Span());
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(kImageSize / lanes), bytes.end(),
                  fill);
    }
    [[nodiscard]] ImageSpan Span() { return ImageSpan(bytes.data(), kImageSize); }
};

} // namespace

ImageInfo DescribeLoad(const std::filesystem::path& path, const LoadOptions& options,
                       const LoadReport& report, const sMemory& record, ConstImageSpan buffer,
                       std::optional<std::uint32_t> lane) {
    // The second load starts from the record as the first left it: the fields
    // a reader leaves alone then match, and those it sets are set again.
    sMemory zeroRecord = record;
    std::vector<std::uint8_t> zeroBuffer(kImageSize, kZeroFill);
    LoadOptions keepFill = options;
    keepFill.clearMemory = false;
    const LoadReport zeroReport = LoadImageFile(
        path, ImageSlot{zeroRecord, ImageSpan(zeroBuffer.data(), kImageSize), record.ImageNo},
        keepFill);
    // The checksum that load wrote counts its gaps as 0x00; the image holds
    // the one over the gaps as they are, and its bytes are written ones.
    if (report.checksum) {
        const ChecksumRequest& request = report.checksum->request;
        std::copy_n(buffer.begin() + request.address, request.width,
                    zeroBuffer.begin() + request.address);
    }
    const ConstImageSpan zeroFilled(zeroBuffer.data(), kImageSize);

    const bool sameContent =
        zeroReport.outcome == report.outcome && zeroRecord.StartAddress == record.StartAddress &&
        zeroRecord.ByteCount == record.ByteCount && DifferOnlyInFill(zeroFilled, buffer);
    if (!sameContent) {
        return ImageInfo{false, {}, {}, {}, {}};
    }
    const std::uint64_t eprom = EpromTypeForIndex(options.epromItemIndex).size;
    if (!lane) {
        ImageInfo info = DescribeImage(record, zeroFilled, buffer, eprom * options.lanes);
        if (report.names) { // an ELF file's, read by its load
            info.sections = report.names->sections;
        }
        return info;
    }
    LaneCopy zeroLane(zeroRecord, zeroFilled, options.lanes, *lane, kZeroFill);
    LaneCopy laneCopy(record, buffer, options.lanes, *lane, kErasedByte);
    return DescribeImage(laneCopy.record, zeroLane.Span(), laneCopy.Span(), eprom);
}

} // namespace marbek
