#include "OptionRules.h"

#include <algorithm>

namespace marbek {

EntryFields FieldsForEntry(sMemory& mem1, sMemory& mem2, int entry) noexcept {
    EntryFields fields;
    switch (entry) {
    case 0:
    case 1: {
        sMemory& record = entry == 0 ? mem1 : mem2;
        fields.kind = EntryKind::Image;
        fields.record = &record;
        fields.imageNo = entry + 1;
        fields.verify = &record.Verify;
        fields.logFlag = &record.LogFile;
        fields.resetFlag = &record.Reset;
        fields.resetTime = &record.ResetTime;
        break;
    }
    case 2:
    case 3: {
        sMemory& record = entry == 2 ? mem1 : mem2;
        fields.kind = EntryKind::Switch;
        fields.record = &record;
        fields.imageNo = entry - 1;
        fields.logFlag = &record.MirLog;
        fields.resetFlag = &record.MirReset;
        fields.resetTime = &record.MirResetTime;
        break;
    }
    default:
        break;
    }
    return fields;
}

int DumpImageAtActivation(int entry) noexcept { return entry == 0 || entry == 2 ? 1 : 2; }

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
    return epromType <= 6 ? static_cast<int>(epromType) - 1 : -1;
}

PortChoice PortChoiceFromBox(int currentItem, const std::string& text) {
    if (text.empty() || text == kNoInterfaceText) {
        return {-1, text};
    }
    return {std::max(currentItem, 0), text};
}

} // namespace marbek
