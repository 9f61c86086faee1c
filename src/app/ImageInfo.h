#pragma once

#include "ImageLoad.h"
#include "ImageNames.h"
#include "core/AddressRange.h"
#include "core/Memory.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marbek {

// The checksums shown of a span of bytes.
struct Checksums {
    std::uint16_t crc16 = 0; // CRC-16/ARC, the one the box checks (Crc16Of)
    std::uint32_t crc32 = 0; // CRC-32 as zip computes it (Crc32Of)
    std::uint16_t sum16 = 0; // sum of the bytes modulo 65,536, as EPROM programmers show it

    bool operator==(const Checksums&) const = default;
};

// Sum of the bytes modulo 65,536.
[[nodiscard]] std::uint16_t Sum16Of(std::span<const std::uint8_t> bytes) noexcept;

// All three checksums of a byte sequence.
[[nodiscard]] Checksums ChecksumsOf(std::span<const std::uint8_t> bytes) noexcept;

// The gap-free runs of bytes a file wrote, in address order, found from two
// loads of the same file that differ only in what the buffer held before:
// zeroFilled held 0x00 everywhere, erasedFilled 0xFF, and neither load
// cleared memory. A written byte holds the file's value in both, an untouched
// one keeps its two different fills: a byte was written exactly where the
// two buffers agree. This needs nothing from the readers, so it holds for
// every file type.
[[nodiscard]] std::vector<AddressRange> WrittenRanges(ConstImageSpan zeroFilled,
                                                      ConstImageSpan erasedFilled);

// A span [start, start + size) of the image buffer.
struct SpanInfo {
    std::uint32_t start = 0;
    std::uint64_t size = 0;
    std::optional<Checksums> sums; // empty when the span is empty or leaves the buffer

    [[nodiscard]] bool LeavesImage() const noexcept { return start + size > kImageSize; }
};

// The span [start, start + size) of buffer with its checksums; a span that is
// empty or reaches past the buffer's end gets none.
[[nodiscard]] SpanInfo InspectSpan(ConstImageSpan buffer, std::uint32_t start, std::uint64_t size);

// What `info` shows of a file beyond the memo lines of its load.
struct ImageInfo {
    // False when the second read of the file gave other data than the first:
    // the file changed meanwhile, and nothing below describes it.
    bool sameContent = true;
    std::vector<AddressRange> written; // the runs of bytes the file wrote
    SpanInfo send; // what a send transmits: [StartAddress, StartAddress + ByteCount)
    SpanInfo
        capacity; // the EPROM type's capacity from address 0; 0xFF wherever the file has no data
    // An ELF file's sections that land in the EPROM, at EPROM addresses (after
    // the base address), in the file's order; none for other files and lanes.
    std::vector<ElfSection> sections;
};

// Describes a load that has just run with clear memory on (`options` with any
// clearMemory): report, record and buffer are what it left, the buffer 0xFF
// wherever the file wrote nothing. Loads path a second time, with the same
// options but clear memory off, into a scratch buffer of 0x00 to find the
// bytes the file wrote, and checks that the second read agrees with the first
// (same result code and span, differences only where both buffers kept their
// fill). The capacity is that of options.epromItemIndex (0 bytes for none)
// times options.lanes. With lane, everything describes that lane of the
// image (DealLane) and the capacity is one EPROM's.
// A checksum the load wrote (report.checksum) counts as bytes the file wrote.
// An ELF file's sections are listed (report.names: SectionsInEprom), but not with a lane.
// Leaves the record and the buffer as they are.
[[nodiscard]] ImageInfo DescribeLoad(const std::filesystem::path& path, const LoadOptions& options,
                                     const LoadReport& report, const sMemory& record,
                                     ConstImageSpan buffer,
                                     std::optional<std::uint32_t> lane = std::nullopt);

} // namespace marbek
