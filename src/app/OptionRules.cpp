#include "OptionRules.h"

#include "ImageSet.h"
#include "ReaderChoice.h"
#include "core/AddressText.h"
#include "core/EpromTypes.h"
#include "core/IntText.h"
#include "core/PrintableText.h"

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

bool IsResetTime(std::int32_t ms) noexcept {
    return ms >= kMinResetTime && ms <= kMaxResetTime;
}

std::optional<std::int32_t> ReadResetTime(std::string_view text) {
    // Digits of more than a few places are out of range whatever they say;
    // the bound keeps the conversion within 32 bits.
    constexpr std::size_t kMaxDigits = 9;
    const bool digits = !text.empty() && text.size() <= kMaxDigits &&
                        text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits) {
        return std::nullopt;
    }
    const std::int32_t ms = std::stoi(std::string(text));
    return IsResetTime(ms) ? std::optional<std::int32_t>(ms) : std::nullopt;
}

ResetTimeField ResetTimeFieldFrom(std::string_view text) {
    if (const std::optional<std::int32_t> ms = TryStrToInt(text)) {
        return *ms;
    }
    return UnreadResetTime{std::string(text)};
}

std::string ResetTimeProblem(std::string_view text) {
    if (ReadResetTime(text)) {
        return {};
    }
    return "'" + PrintableText(text) + "' is not a reset time of " + std::to_string(kMinResetTime) +
           " to " + std::to_string(kMaxResetTime) + " ms";
}

std::int32_t ShownResetTime(std::int32_t stored) noexcept {
    return IsResetTime(stored) ? stored : kFallbackResetTime;
}

bool StoresTypedResetTime(std::int32_t typed) noexcept {
    return IsResetTime(typed);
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

BaseAddressField ReadBaseAddressField(std::string_view text, std::string_view path) {
    if (text.empty()) {
        return {};
    }
    const std::optional<std::uint32_t> base = ParseAddressText(text);
    if (!base) {
        if (!ReadsRecords(ReaderForPath(path))) {
            return {};
        }
        return {std::nullopt, "Base address '" + std::string(text) +
                                  "' is not an address (57344, 0xE000 or $E000)"};
    }
    return {*base != 0 ? base : std::nullopt, {}};
}

} // namespace marbek
