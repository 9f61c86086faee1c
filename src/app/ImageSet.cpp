#include "ImageSet.h"

namespace marbek {

ImageSet::ImageSet() {
    for (auto& buffer : buf_) {
        buffer.assign(kImageSize, kErasedByte);
    }
    for (auto& record : mem_) {
        record.Magic = kMemoryMagic;
    }
}

std::optional<ImageSlot> ImageSet::SlotForEntry(int entry) {
    if (entry != ENTRY_IMAGE1 && entry != ENTRY_IMAGE2) {
        return std::nullopt;
    }
    const int imageNo = entry + 1;
    return ImageSlot{Mem(imageNo), Buffer(imageNo), static_cast<std::uint32_t>(imageNo)};
}

sMemory* ImageSet::RecordForEntry(int entry) {
    switch (entry) {
    case ENTRY_IMAGE1:
    case ENTRY_SWITCH1:
        return &Mem(1);
    case ENTRY_IMAGE2:
    case ENTRY_SWITCH2:
        return &Mem(2);
    default:
        return nullptr;
    }
}

std::uint32_t SwitchHalfForEntry(int entry) noexcept {
    return entry == ENTRY_SWITCH1 ? 1U : entry == ENTRY_SWITCH2 ? 2U : 0U;
}

std::string LogFileNameForEntry(int entry) {
    switch (entry) {
    case ENTRY_IMAGE1:
        return "EpromOrbaMem1.log";
    case ENTRY_IMAGE2:
        return "EpromOrbaMem2.log";
    case ENTRY_SWITCH1:
        return "EpromOrbaSwitch1.log";
    case ENTRY_SWITCH2:
        return "EpromOrbaSwitch2.log";
    default:
        return {};
    }
}

} // namespace marbek
