#include "ImageMap.h"

#include "core/Digits.h"
#include "core/EpromTypes.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace marbek {
namespace {

// The kind of each byte before the EPROM's end splits the blocks.
std::vector<MapBlockKind> ByteKinds(ConstImageSpan buffer, std::span<const AddressRange> overlaps) {
    std::vector<MapBlockKind> kinds(kImageSize, MapBlockKind::Data);
    std::size_t runStart = 0;
    // The index goes one past the last byte so that a run reaching 0xFFFF is closed too; the bound
    // is tested first, which keeps buffer[a] inside the image. Example: 0xFF from 0x8000 to 0x800F
    // closes at a = 0x8010 with length 16 and becomes FillFF, while 15 such bytes stay Data.
    for (std::size_t a = 1; a <= kImageSize; ++a) {
        if (a < kImageSize && buffer[a] == buffer[runStart]) {
            continue;
        }
        const std::uint8_t value = buffer[runStart];
        if ((value == 0xFF || value == 0x00) && a - runStart >= kMinFillRun) {
            std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(runStart),
                      kinds.begin() + static_cast<std::ptrdiff_t>(a),
                      value == 0xFF ? MapBlockKind::FillFF : MapBlockKind::Fill00);
        }
        runStart = a;
    }
    // Overlaps are painted after the fills so that they win. One inside a fill splits it, and the
    // pieces left keep their fill kind even when shorter than kMinFillRun.
    for (const AddressRange& run : overlaps) {
        // The clip keeps the writes inside kinds; a run that starts past 0xFFFF has first above
        // last and paints nothing.
        const std::uint32_t last = std::min<std::uint32_t>(run.last, kImageSize - 1);
        for (std::uint32_t a = run.first; a <= last; ++a) {
            kinds[a] = MapBlockKind::Overlap;
        }
    }
    return kinds;
}

const char* KindText(MapBlockKind kind) noexcept {
    switch (kind) {
    case MapBlockKind::FillFF:
        return "0xFF fill";
    case MapBlockKind::Fill00:
        return "0x00 fill";
    case MapBlockKind::Overlap:
        return "written twice with different values";
    case MapBlockKind::Data:
    default:
        return "data";
    }
}

} // namespace

ImageMap BuildImageMap(ConstImageSpan buffer, const sMemory& record,
                       std::span<const AddressRange> overlaps,
                       std::shared_ptr<const ImageNames> names) {
    ImageMap map;
    map.names = std::move(names);
    map.epromSize = EpromTypeForCode(record.EpromType).size;
    const std::vector<MapBlockKind> kinds = ByteKinds(buffer, overlaps);
    const auto outside = [&map](std::uint32_t a) {
        return map.epromSize != 0 && a >= map.epromSize;
    };
    for (std::uint32_t a = 0; a < kImageSize; ++a) {
        if (!map.blocks.empty() && map.blocks.back().kind == kinds[a] &&
            map.blocks.back().outside == outside(a)) {
            map.blocks.back().range.last = a;
        } else {
            map.blocks.push_back({{a, a}, kinds[a], outside(a)});
        }
    }
    if (record.ByteCount > 0 && record.StartAddress < kImageSize) {
        const std::uint64_t end = std::min<std::uint64_t>(
            std::uint64_t{record.StartAddress} + record.ByteCount, kImageSize);
        map.send = AddressRange{record.StartAddress, static_cast<std::uint32_t>(end - 1)};
        map.sums = ChecksumsOf(buffer.subspan(map.send->first, map.send->Size()));
    }
    return map;
}

const MapBlock* BlockAt(const ImageMap& map, std::uint32_t address) noexcept {
    // Finds the first block that does not end before the address; without gaps, that block holds
    // it. The pointer borrows from map.blocks and dies with it.
    const auto block =
        std::lower_bound(map.blocks.begin(), map.blocks.end(), address,
                         [](const MapBlock& b, std::uint32_t a) { return b.range.last < a; });
    return block == map.blocks.end() ? nullptr : &*block;
}

std::string BlockText(const MapBlock& block) {
    std::string text = HexText(block.range.first, 4) + "-" + HexText(block.range.last, 4) + " " +
                       KindText(block.kind) + ", " + std::to_string(block.range.Size()) +
                       (block.range.Size() == 1 ? " byte" : " bytes");
    return block.outside ? text + ", above the EPROM" : text;
}

std::string PointText(const ImageMap& map, std::uint32_t address) {
    const MapBlock* block = BlockAt(map, address);
    if (block == nullptr) {
        return {};
    }
    const ElfSection* section = map.names ? SectionAt(*map.names, address) : nullptr;
    return section == nullptr ? BlockText(*block)
                              : BlockText(*block) + "\n" + SectionLine(*section);
}

std::string ChecksumText(const ImageMap& map) {
    if (!map.sums) {
        return "no data";
    }
    return "CRC-16 " + HexText(map.sums->crc16, 4) + "  CRC-32 " + HexText(map.sums->crc32, 8);
}

std::optional<std::uint32_t> ParseMapAddress(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // Blanks must be gone by now, since a prefix is recognised only at the very start: " $1F " has
    // become "$1F" and leaves "1F".
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    } else if (text.starts_with("$")) {
        text.remove_prefix(1);
    }
    const auto value = ParseDigits(text, 16, kImageSize - 1);
    return value ? std::optional(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

} // namespace marbek
