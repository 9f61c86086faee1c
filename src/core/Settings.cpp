#include "Settings.h"

#include "Checksum.h"
#include "Digits.h"
#include "IniDocument.h"
#include "IniLines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace marbek {
namespace {

constexpr std::uint32_t kDefaultEpromType = 1;

// One key of a record: its section and key are the stems followed by the
// record number ("Memory" "1", "Mem" "1" "ResetTime").
struct RecordKey {
    const char* sectionStem;
    const char* keyStem;
    const char* keyTail;
    std::variant<std::int32_t sMemory::*, std::uint32_t sMemory::*, std::string sMemory::*,
                 std::optional<std::uint32_t> sMemory::*, std::optional<ChecksumRequest> sMemory::*>
        field;
    // A key added after files were written without it: written only once
    // it is set or when the file has it, so that a file stays as it was
    // for everyone who never uses it.
    bool writtenWhenSet = false;
};

constexpr std::array<RecordKey, 12> kRecordKeys{{
    {"Memory", "Mem", "ResetTime", &sMemory::ResetTime},
    {"Memory", "Mem", "Reset", &sMemory::Reset},
    {"Memory", "Mem", "EpromType", &sMemory::EpromType},
    {"Memory", "Mem", "LogFile", &sMemory::LogFile},
    {"Memory", "Mem", "Verify", &sMemory::Verify},
    {"Memory", "Mem", "Filename", &sMemory::FileName},
    {"Memory", "Mem", "BaseAddress", &sMemory::BaseAddress, true},
    {"Mirror", "Mir", "Reset", &sMemory::MirReset},
    {"Mirror", "Mir", "ResetTime", &sMemory::MirResetTime},
    {"Mirror", "Mir", "Log", &sMemory::MirLog},
    {"Memory", "Mem", "SendOnChange", &sMemory::SendOnChange, true},
    {"Memory", "Mem", "Checksum", &sMemory::Checksum, true},
}};

struct KeyName {
    std::string section;
    std::string key;
};

KeyName NameOf(const RecordKey& key, int recordNo) {
    const std::string no = std::to_string(recordNo);
    return {key.sectionStem + no, key.keyStem + no + key.keyTail};
}

// Whether a record leaves a key at zero (a name: empty).
bool IsUnset(const sMemory& record, const RecordKey& key) {
    return std::visit(
        [&](auto field) { return record.*field == std::remove_cvref_t<decltype(record.*field)>{}; },
        key.field);
}

template <class... F> struct Overload : F... { using F::operator()...; };
template <class... F> Overload(F...) -> Overload<F...>;

// ---- integers ---------------------------------------------------------------

// The 32 bits a stored integer stands for, or nothing when the text is not
// one. maxPositive is the largest decimal value the field accepts.
std::optional<std::uint32_t> ParseStoredInt(std::string_view text,
                                            std::uint64_t maxPositive) noexcept {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto value = ParseDigits(text.substr(2), 16, 0xFFFFFFFFU);
        return value ? std::optional(static_cast<std::uint32_t>(*value)) : std::nullopt;
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const auto value = ParseDigits(text, 10, negative ? 0x80000000U : maxPositive);
    if (!value) {
        return std::nullopt;
    }
    // Two's complement: -1 is 0xFFFFFFFF.
    return static_cast<std::uint32_t>(negative ? 0 - *value : *value);
}

std::optional<std::int32_t> ParseSigned(std::string_view text) noexcept {
    const auto bits =
        ParseStoredInt(text, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    return bits ? std::optional(static_cast<std::int32_t>(*bits)) : std::nullopt;
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) noexcept {
    return ParseStoredInt(text, std::numeric_limits<std::uint32_t>::max());
}

// ---- file names -------------------------------------------------------------

bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsQuote(char c) noexcept {
    return c == '"' || c == '\'';
}

std::string UnquoteName(std::string_view text) {
    if (text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

// The text that reads back as name. SimpleIni trims blanks around a value and
// we strip one pair of quotes, so such names get a pair of quotes around
// them. A line break would end the value early and turn the rest of the name
// into lines of the file, so such a name is not stored.
std::string QuoteName(const std::string& name) {
    if (name.find_first_of("\r\n") != std::string::npos) {
        return {};
    }
    if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()) || IsQuote(name.front()))) {
        return '"' + name + '"';
    }
    return name;
}

std::string FormatSigned(std::int32_t value) {
    return std::to_string(value);
}
std::string FormatUnsigned(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

// A base address is written as addresses are shown, 0 for none.
std::string FormatBase(const std::optional<std::uint32_t>& base) {
    return HexText(base.value_or(0), 4);
}

// 0, an empty value and one that is not a number: no base.
std::optional<std::uint32_t> ParseBase(std::string_view text) noexcept {
    const auto value = ParseUnsigned(text);
    return value && *value != 0 ? value : std::nullopt;
}

// True for an optional field of record that holds nothing (no base address).
// ---- whose file it is ---------------------------------------------------------

constexpr std::array<std::string_view, 5> kOwnSections{"System", "Memory1", "Mirror1", "Memory2",
                                                       "Mirror2"};

char AsciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsOwnSection(std::string_view name) noexcept {
    return std::any_of(kOwnSections.begin(), kOwnSections.end(), [name](std::string_view own) {
        return std::equal(name.begin(), name.end(), own.begin(), own.end(),
                          [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    });
}

bool LoadOwnText(std::string_view text, IniDocument& ini) {
    return FindSettingsTextFault(text) == SettingsTextFault::None && ini.Load(text);
}

// ---- the window's place and recent files ---------------------------------------

constexpr std::array<const char*, 4> kPlaceKeys{"WindowX", "WindowY", "WindowWidth",
                                                "WindowHeight"};

std::string RecentKey(std::size_t index) {
    return "RecentFile" + std::to_string(index + 1);
}

std::optional<WindowPlace> ReadWindowPlace(const IniDocument& ini) {
    std::array<std::int32_t, 4> numbers{};
    for (std::size_t i = 0; i < kPlaceKeys.size(); ++i) {
        const auto value = ParseSigned(ini.Value("System", kPlaceKeys[i]).value_or(""));
        if (!value) {
            return std::nullopt;
        }
        numbers[i] = *value;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0) {
        return std::nullopt;
    }
    const bool maximized =
        ParseSigned(ini.Value("System", "WindowMaximized").value_or("")).value_or(0) == 1;
    return WindowPlace{numbers[0], numbers[1], numbers[2], numbers[3], maximized};
}

std::vector<std::string> ReadRecentFiles(const IniDocument& ini) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < kMaxRecentFiles; ++i) {
        const auto stored = ini.Value("System", RecentKey(i));
        if (stored && !stored->empty()) {
            files.push_back(UnquoteName(*stored));
        }
    }
    return files;
}

bool WriteWindowKeys(IniDocument& ini, const SettingsValues& values) {
    if (const auto& place = values.window) {
        const std::array<std::int32_t, 4> numbers{place->x, place->y, place->width, place->height};
        for (std::size_t i = 0; i < kPlaceKeys.size(); ++i) {
            if (!ini.Set("System", kPlaceKeys[i], FormatSigned(numbers[i]))) {
                return false;
            }
        }
        if (!ini.Set("System", "WindowMaximized", place->maximized ? "1" : "0")) {
            return false;
        }
    }
    // A name with a line break cannot be one line of the file (QuoteName
    // gives nothing for it): it is left out, not stored as an empty slot.
    std::vector<std::string> names;
    for (const std::string& file : values.recentFiles) {
        if (std::string quoted = QuoteName(file);
            !quoted.empty() && names.size() < kMaxRecentFiles) {
            names.push_back(std::move(quoted));
        }
    }
    for (std::size_t i = 0; i < kMaxRecentFiles; ++i) {
        const bool stored = ini.Value("System", RecentKey(i)).has_value();
        if ((i < names.size() || stored) &&
            !ini.Set("System", RecentKey(i), i < names.size() ? names[i] : std::string())) {
            return false;
        }
    }
    return true;
}

} // namespace

void ApplyDefaultOptions(sMemory& record) {
    record.FileName.clear();
    record.EpromType = kDefaultEpromType;
    record.Verify = 0;
    record.LogFile = 0;
    record.Reset = 0;
    record.ResetTime = kDefaultResetTimeMs;
    record.MirReset = 0;
    record.MirResetTime = kDefaultResetTimeMs;
    record.MirLog = 0;
    record.SendOnChange = 0;
    record.BaseAddress.reset();
    record.Checksum.reset();
}

SettingsTextFault FindSettingsTextFault(std::string_view text) {
    switch (FindIniTextFault(text)) {
    case IniTextFault::ZeroByte:
        return SettingsTextFault::ZeroByte;
    case IniTextFault::UnclosedSection:
        return SettingsTextFault::UnclosedSection;
    case IniTextFault::None:
        break;
    }
    bool anyContent = false;
    for (const std::string_view line : SplitIniLines(WithoutBom(text))) {
        const IniLine parsed = ClassifyIniLine(line);
        if (parsed.kind == IniLineKind::Section && IsOwnSection(parsed.sectionName)) {
            return SettingsTextFault::None;
        }
        anyContent = anyContent ||
                     (parsed.kind != IniLineKind::Blank && parsed.kind != IniLineKind::Comment);
    }
    return anyContent ? SettingsTextFault::NoOwnSection : SettingsTextFault::None;
}

bool ParseSettingsText(std::string_view text, SettingsValues& values, sMemory& mem1,
                       sMemory& mem2) {
    IniDocument ini;
    if (!LoadOwnText(text, ini)) {
        ApplyDefaultOptions(mem1);
        ApplyDefaultOptions(mem2);
        return false;
    }
    values.box = ParseSigned(ini.Value("System", "Box").value_or("")).value_or(0);
    values.port = std::string(ini.Value("System", "Port").value_or(""));
    values.window = ReadWindowPlace(ini);
    values.recentFiles = ReadRecentFiles(ini);
    values.unreadBases.clear();
    int recordNo = 1;
    for (sMemory* record : {&mem1, &mem2}) {
        ApplyDefaultOptions(*record);
        for (const RecordKey& key : kRecordKeys) {
            const KeyName name = NameOf(key, recordNo);
            const auto stored = ini.Value(name.section, name.key);
            if (!stored) {
                continue;
            }
            std::visit(
                Overload{
                    [&](std::int32_t sMemory::*field) {
                        if (const auto value = ParseSigned(*stored)) {
                            record->*field = *value;
                        }
                    },
                    [&](std::uint32_t sMemory::*field) {
                        if (const auto value = ParseUnsigned(*stored)) {
                            record->*field = *value;
                        }
                    },
                    [&](std::string sMemory::*field) { record->*field = UnquoteName(*stored); },
                    [&](std::optional<std::uint32_t> sMemory::*field) {
                        record->*field = ParseBase(*stored);
                        if (!stored->empty() && !ParseUnsigned(*stored)) {
                            values.unreadBases.push_back(name.key + "=" + std::string(*stored));
                        }
                    },
                    [&](std::optional<ChecksumRequest> sMemory::*field) {
                        record->*field = ParseChecksumText(UnquoteName(*stored));
                    },
                },
                key.field);
        }
        ++recordNo;
    }
    return true;
}

std::optional<std::string> UpdateSettingsText(std::string_view text, const SettingsValues& values,
                                              const sMemory& mem1, const sMemory& mem2) {
    IniDocument ini;
    if (!LoadOwnText(text, ini) || !ini.Set("System", "Box", FormatSigned(values.box))) {
        return std::nullopt;
    }
    // A new key goes to the end of [System]: after Box in the file's own
    // order of keys.
    if (!values.port.empty() && !ini.Set("System", "Port", values.port)) {
        return std::nullopt;
    }
    if (!WriteWindowKeys(ini, values)) {
        return std::nullopt;
    }
    int recordNo = 1;
    for (const sMemory* record : {&mem1, &mem2}) {
        for (const RecordKey& key : kRecordKeys) {
            const KeyName name = NameOf(key, recordNo);
            if (key.writtenWhenSet && IsUnset(*record, key) && !ini.Value(name.section, name.key)) {
                continue;
            }
            const std::string value = std::visit(
                Overload{
                    [&](std::int32_t sMemory::*field) { return FormatSigned(record->*field); },
                    [&](std::uint32_t sMemory::*field) { return FormatUnsigned(record->*field); },
                    [&](std::string sMemory::*field) { return QuoteName(record->*field); },
                    [&](std::optional<std::uint32_t> sMemory::*field) {
                        return FormatBase(record->*field);
                    },
                    [&](std::optional<ChecksumRequest> sMemory::*field) {
                        const auto& request = record->*field;
                        return request ? ChecksumText(*request) : std::string();
                    },
                },
                key.field);
            if (!ini.Set(name.section, name.key, value)) {
                return std::nullopt;
            }
        }
        ++recordNo;
    }
    return ini.Text();
}

} // namespace marbek
