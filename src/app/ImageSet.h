#pragma once

#include "ImageLoad.h"
#include "core/Memory.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace marbek {

// Entries of the image selector.
enum SelectorEntry : int {
    ENTRY_IMAGE1 = 0,  // "Memory 0x0000 ... 0xFFFF"
    ENTRY_IMAGE2 = 1,  // "Memory 0x10000 .. 1FFFF"
    ENTRY_SWITCH1 = 2, // "Switch Memory 64KB to 128KB": Mem1's switch options, half 1
    ENTRY_SWITCH2 = 3, // "Switch Memory 128KB to 64KB": Mem2's switch options, half 2
};

// The image of an entry: the one an image entry loads and sends, or the one
// whose switch options a switch entry holds (its SRAM half has the same
// number). 1 for ENTRY_IMAGE1 and ENTRY_SWITCH1, 2 for ENTRY_IMAGE2 and
// ENTRY_SWITCH2, 0 for any other index.
[[nodiscard]] int ImageNoForEntry(int entry) noexcept;
// The image entry of image 1 or 2, and the switch entry of SRAM half 1 or 2;
// -1 (no entry) for any other number.
[[nodiscard]] int ImageEntryFor(int imageNo) noexcept;
[[nodiscard]] int SwitchEntryFor(int half) noexcept;
[[nodiscard]] inline bool IsImageEntry(int entry) noexcept {
    return entry == ENTRY_IMAGE1 || entry == ENTRY_IMAGE2;
}
[[nodiscard]] inline bool IsSwitchEntry(int entry) noexcept {
    return entry == ENTRY_SWITCH1 || entry == ENTRY_SWITCH2;
}

// The two image records and their buffers, erased at creation.
class ImageSet {
  public:
    ImageSet();

    [[nodiscard]] sMemory& Mem(int imageNo) {
        return mem_.at(static_cast<std::size_t>(imageNo - 1));
    }
    [[nodiscard]] ImageSpan Buffer(int imageNo) {
        return ImageSpan(buf_.at(static_cast<std::size_t>(imageNo - 1)).data(), kImageSize);
    }

    // The image an image entry loads and sends; empty for every other entry.
    [[nodiscard]] std::optional<ImageSlot> SlotForEntry(int entry);

    // The record whose options an entry shows: Mem1 for entries 0 and 2,
    // Mem2 for 1 and 3; nullptr for any other.
    [[nodiscard]] sMemory* RecordForEntry(int entry);

  private:
    std::array<sMemory, 2> mem_;
    std::array<std::vector<std::uint8_t>, 2> buf_;
};

// The SRAM half a switch entry activates (1 or 2), 0 for any other entry.
[[nodiscard]] std::uint32_t SwitchHalfForEntry(int entry) noexcept;

// The log file of an entry: "EpromOrbaMem1.log", "EpromOrbaMem2.log",
// "EpromOrbaSwitch1.log", "EpromOrbaSwitch2.log"; empty for any other.
[[nodiscard]] std::string LogFileNameForEntry(int entry);

// The log file of one box of a split send: the entry's name with the lane
// before the extension, "EpromOrbaMem1-lane0.log".
[[nodiscard]] std::string LaneLogFileName(int entry, std::uint32_t lane);

} // namespace marbek
