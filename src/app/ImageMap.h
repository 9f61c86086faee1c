#pragma once

#include "ImageInfo.h"
#include "ImageNames.h"
#include "core/AddressRange.h"
#include "core/Memory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marbek {

// What the window's map of an image draws: the 64 KB image cut into blocks of
// one kind each, the span a send would transfer and its checksums. Built
// from the buffer, its record and the overlaps of its last load; knows
// nothing of pixels.

enum class MapBlockKind {
    Data,    // bytes that are neither a long run of 0xFF nor of 0x00
    FillFF,  // a run of at least kMinFillRun bytes of 0xFF (erased)
    Fill00,  // a run of at least kMinFillRun bytes of 0x00
    Overlap, // bytes the last load wrote more than once with different values
};

// Shorter runs of 0xFF or 0x00 are part of the data around them: a single
// 0xFF inside code is a value, not a gap.
inline constexpr std::uint32_t kMinFillRun = 16;

struct MapBlock {
    AddressRange range;
    MapBlockKind kind = MapBlockKind::Data;
    bool outside = false; // above the EPROM's last address

    bool operator==(const MapBlock&) const = default;
};

struct ImageMap {
    // Gap-free, in address order, from 0x0000 to 0xFFFF. A block never
    // crosses the EPROM's end: the blocks above it have `outside` set.
    std::vector<MapBlock> blocks;
    std::uint32_t epromSize = 0;      // the record's EPROM type's capacity; 0: no type
    std::optional<AddressRange> send; // [StartAddress, StartAddress + ByteCount); none when empty
    std::optional<Checksums> sums;    // of the send span (its CRC-16 is the one the box checks)
    // The names of the ELF file the image was loaded from; null for other files.
    std::shared_ptr<const ImageNames> names;
};

// The map of buffer as record describes it (EpromType, StartAddress,
// ByteCount). overlaps are the runs the last load wrote twice with different
// values (LoadReport::overlaps); they are drawn as such whatever the bytes.
// names are those of its last load (LoadReport::names), kept with the map.
[[nodiscard]] ImageMap BuildImageMap(ConstImageSpan buffer, const sMemory& record,
                                     std::span<const AddressRange> overlaps,
                                     std::shared_ptr<const ImageNames> names = nullptr);

// The block that holds address; nullptr past 0xFFFF.
[[nodiscard]] const MapBlock* BlockAt(const ImageMap& map, std::uint32_t address) noexcept;

// One line for a user about a block: "0x8000-0x8FFF data, 4096 bytes", with
// ", above the EPROM" for a block outside it.
[[nodiscard]] std::string BlockText(const MapBlock& block);

// What the map's tool tip says of an address: its block's line (BlockText)
// and, on a line below, the ELF section that holds it (SectionLine).
[[nodiscard]] std::string PointText(const ImageMap& map, std::uint32_t address);

// The checksums as shown beside the map: "CRC-16 0x1234  CRC-32 0x89ABCDEF",
// or "no data" for an image with nothing to send.
[[nodiscard]] std::string ChecksumText(const ImageMap& map);

// An address typed into the map's "Go to" field: hexadecimal digits, as the
// dump shows addresses, with an optional "0x" or "$" before them and blanks
// around them; nothing for any other text or an address past 0xFFFF.
[[nodiscard]] std::optional<std::uint32_t> ParseMapAddress(std::string_view text);

} // namespace marbek
