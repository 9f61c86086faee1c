#include "OptionRules.h"

#include "ImageSet.h"
#include "core/EpromTypes.h"

#include <algorithm>

namespace marbek {

EntryFields FieldsForEntry(sMemory& mem1, sMemory& mem2, int entry) noexcept {
    EntryFields fields;
    const int imageNo = ImageNoForEntry(entry);
    if (imageNo == 0) {
        return fields;
    }
    sMemory& record = imageNo == 1 ? mem1 : mem2;
    fields.record = &record;
    fields.imageNo = imageNo;
    if (IsImageEntry(entry)) {
        fields.kind = EntryKind::Image;
        fields.verify = &record.Verify;
        fields.logFlag = &record.LogFile;
        fields.resetFlag = &record.Reset;
        fields.resetTime = &record.ResetTime;
    } else {
        fields.kind = EntryKind::Switch;
        fields.logFlag = &record.MirLog;
        fields.resetFlag = &record.MirReset;
        fields.resetTime = &record.MirResetTime;
    }
    return fields;
}

int DumpImageAtActivation(int entry) noexcept {
    return ImageNoForEntry(entry) == 1 ? 1 : 2;
}

std::int32_t ShownResetTime(std::int32_t stored) noexcept {
    return stored < kMinShownResetTime || stored > kMaxShownResetTime ? kFallbackResetTime : stored;
}

bool StoresTypedResetTime(std::int32_t typed) noexcept {
    return typed >= kMinTypedResetTime && typed <= kMaxTypedResetTime;
}

std::optional<int> EpromItemForType(std::uint32_t epromType) noexcept {
    if (epromType == 0) {
        return std::nullopt;
    }
    return EpromItemForCode(epromType);
}

PortChoice PortChoiceFromBox(int currentItem, const std::string& text) {
    if (text.empty() || text == kNoInterfaceText) {
        return {-1, text};
    }
    return {std::max(currentItem, 0), text};
}

} // namespace marbek
