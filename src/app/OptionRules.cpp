#include "OptionRules.h"

#include "ImageChecksum.h"
#include "ImageLoad.h"
#include "ImageSet.h"
#include "core/AddressText.h"
#include "core/Checksum.h"
#include "core/Digits.h"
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
        // Verify stays nullptr on this path, so callers must test it before use.
        fields.kind = EntryKind::Switch;
        fields.logFlag = &record.MirLog;
        fields.resetFlag = &record.MirReset;
        fields.resetTime = &record.MirResetTime;
    }
    return fields;
}

int DumpImageAtActivation(int entry) noexcept {
    // No entry has image number 0, which falls to image 2 here.
    return ImageNoForEntry(entry) == 1 ? 1 : 2;
}

bool IsResetTime(std::int32_t ms) noexcept {
    return ms >= kMinResetTime && ms <= kMaxResetTime;
}

std::optional<std::int32_t> ReadResetTime(std::string_view text) {
    // Digits of more than a few places are out of range whatever they say;
    // the bound keeps the conversion within 32 bits.
    constexpr std::size_t kMaxDigits = 9;
    // Nine digits reach at most 999999999, which fits 32 bits, so std::stoi cannot throw. Leading
    // zeros count as places: "007" gives 7, but ten characters are refused whatever their value.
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
        // The range is not checked: "999" is returned as the number 999.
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
    // Type 0 is caught before the lookup so that "keep the selection" stays distinct from -1,
    // "select nothing".
    if (epromType == 0) {
        return std::nullopt;
    }
    return EpromItemForCode(epromType);
}

BaseFieldReading ReadBaseField(std::string_view text) {
    BaseFieldReading reading;
    if (text.empty()) {
        return reading;
    }
    if (const auto base = ParseAddressText(text)) {
        reading.base = *base != 0 ? base : std::nullopt;
        return reading;
    }
    reading.problem =
        "Base address '" + PrintableText(text) + "' is not an address (57344, 0xE000 or $E000)";
    reading.why = AddressTextFault(text);
    return reading;
}

ChecksumFieldReading ReadChecksumField(std::string_view text) {
    ChecksumFieldReading reading;
    if (text.empty()) {
        return reading;
    }
    reading.checksum = ParseChecksumText(text);
    if (!reading.checksum) {
        reading.problem = "Checksum " + NotAChecksumText(text);
    }
    return reading;
}

std::string PendingOffsetText(std::string_view typed, std::uint32_t loadedOffset) {
    const std::optional<std::int32_t> offset = TryStrToInt(typed);
    if (!offset || static_cast<std::uint32_t>(*offset) == loadedOffset) {
        return {};
    }
    const std::string shown =
        *offset >= 0 ? HexText(static_cast<std::uint32_t>(*offset), 4) : PrintableText(typed);
    return "Offset " + shown + " applies at the next load: F5";
}

std::string SendOnChangeWaitText(const std::filesystem::path& path) {
    return "Send on change waits for " + ShownName(FileNamePart(path)) +
           " to be opened or reloaded";
}

PortChoice PortChoiceFromBox(int currentItem, const std::string& text) {
    if (text.empty() || text == kNoInterfaceText) {
        return {-1, text};
    }
    // A typed path can come with current item -1; raising it to 0 keeps it from being read as no
    // interface.
    return {std::max(currentItem, 0), text};
}

} // namespace marbek
