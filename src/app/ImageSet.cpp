/*
 * Keeps two image buffers with their records and translates selector entries into them.
 * ImageNoForEntry is the base of the slot, record and switch half lookups, so an image entry and
 * its switch entry reach the same record. Slots and record pointers refer into the ImageSet, which
 * has to outlive them.
 */
#include "ImageSet.h"

namespace marbek {

ImageSet::ImageSet() {
    // Buffer() spans kImageSize bytes from data() without asking the vector, so the full size must
    // be set here.
    for (auto& buffer : buf_) {
        buffer.assign(kImageSize, kErasedByte);
    }
    for (auto& record : mem_) {
        record.Magic = kMemoryMagic;
    }
}

int ImageNoForEntry(int entry) noexcept {
    switch (entry) {
    case ENTRY_IMAGE1:
    case ENTRY_SWITCH1:
        return 1;
    case ENTRY_IMAGE2:
    case ENTRY_SWITCH2:
        return 2;
    default:
        return 0;
    }
}

int ImageEntryFor(int imageNo) noexcept {
    return imageNo == 1 ? ENTRY_IMAGE1 : imageNo == 2 ? ENTRY_IMAGE2 : -1;
}

int SwitchEntryFor(int half) noexcept {
    return half == 1 ? ENTRY_SWITCH1 : half == 2 ? ENTRY_SWITCH2 : -1;
}

std::optional<ImageSlot> ImageSet::SlotForEntry(int entry) {
    // Switch entries have an image number as well; without this test they would get a slot and
    // could be loaded into.
    if (!IsImageEntry(entry)) {
        return std::nullopt;
    }
    const int imageNo = ImageNoForEntry(entry);
    return ImageSlot{Mem(imageNo), Buffer(imageNo), static_cast<std::uint32_t>(imageNo)};
}

sMemory* ImageSet::RecordForEntry(int entry) {
    const int imageNo = ImageNoForEntry(entry);
    // Number 0 must not reach Mem, whose at() would throw.
    return imageNo == 0 ? nullptr : &Mem(imageNo);
}

std::uint32_t SwitchHalfForEntry(int entry) noexcept {
    return IsSwitchEntry(entry) ? static_cast<std::uint32_t>(ImageNoForEntry(entry)) : 0U;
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

std::string LaneLogFileName(int entry, std::uint32_t lane) {
    std::string name = LogFileNameForEntry(entry);
    // The lane goes in before the dot, or at the end when there is none: an unknown entry's empty
    // name becomes "-lane0" for lane 0.
    const std::size_t dot = name.rfind('.');
    return name.insert(dot == std::string::npos ? name.size() : dot,
                       "-lane" + std::to_string(lane));
}

} // namespace marbek
