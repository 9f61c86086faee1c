#include "ReaderChoice.h"

#include "core/ElfReader.h"
#include "core/HexReader.h"
#include "core/InputFile.h"
#include "core/SrecReader.h"
#include "core/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace marbek {
namespace {

bool IsBlank(std::uint8_t byte) noexcept {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The head from its first byte that is not blank: where a text record file's
// first record starts.
std::span<const std::uint8_t> FromFirstMark(std::span<const std::uint8_t> head) noexcept {
    const auto first = std::find_if_not(head.begin(), head.end(), IsBlank);
    return head.subspan(static_cast<std::size_t>(first - head.begin()));
}

bool ShowsIntelHex(std::span<const std::uint8_t> head) noexcept {
    const auto mark = FromFirstMark(head);
    return !mark.empty() && mark[0] == ':';
}

bool ShowsSrec(std::span<const std::uint8_t> head) noexcept {
    const auto mark = FromFirstMark(head);
    return mark.size() >= 2 && mark[0] == 'S' && std::isdigit(mark[1]) != 0;
}

// A format: how the user names it, the extensions that select it, the test
// of a file's first bytes that shows it (none for a format without a mark of
// its own) and its reader. A new format is a new row.
struct FormatEntry {
    ReaderKind kind;
    std::string_view name;
    std::vector<std::string_view> extensions;
    bool (*shownBy)(std::span<const std::uint8_t> head) noexcept;
    FormatReader reader;
};

const std::array<FormatEntry, 4>& Formats() {
    static const std::array<FormatEntry, 4> formats = {{
        {ReaderKind::IntelHex,
         "ihex",
         {".hex", ".ihx"},
         ShowsIntelHex,
         RecordFileReader{LoadHexFile}},
        {ReaderKind::MotorolaSrec,
         "srec",
         {".s19", ".s28", ".s37", ".srec", ".mot"},
         ShowsSrec,
         RecordFileReader{LoadSrecFile}},
        {ReaderKind::Elf,
         "elf",
         {".elf", ".out", ".axf"},
         StartsWithElfMagic,
         RecordFileReader{LoadElfFile}},
        {ReaderKind::Binary, "bin", {".bin"}, nullptr, PlacedFileReader{LoadBinFile}},
    }};
    return formats;
}

const FormatEntry& FormatOf(ReaderKind kind) {
    const auto& formats = Formats();
    const auto* found = std::find_if(formats.begin(), formats.end(),
                                     [kind](const FormatEntry& f) { return f.kind == kind; });
    return found != formats.end() ? *found : formats.back();
}

std::string LowerExtension(const std::filesystem::path& path) {
    std::string ext = Utf8FromPath(path.extension());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Enough of a file's start to find its first byte that is not blank: a file
// that opens with more blank lines than this is no record file anyone wrote.
constexpr std::size_t kHeadBytes = 4096;

} // namespace

ReaderKind ReaderForPath(const std::filesystem::path& path) {
    const std::string ext = LowerExtension(path);
    for (const FormatEntry& format : Formats()) {
        if (std::find(format.extensions.begin(), format.extensions.end(), ext) !=
            format.extensions.end()) {
            return format.kind;
        }
    }
    return ReaderKind::None;
}

std::vector<std::string_view> ExtensionsOf(ReaderKind kind) {
    std::vector<std::string_view> extensions;
    for (const FormatEntry& format : Formats()) {
        if (kind == ReaderKind::None || kind == format.kind) {
            extensions.insert(extensions.end(), format.extensions.begin(), format.extensions.end());
        }
    }
    return extensions;
}

FormatReader ReaderOf(ReaderKind kind) {
    return FormatOf(kind).reader;
}

bool ReadsRecords(ReaderKind kind) {
    return kind != ReaderKind::None &&
           std::holds_alternative<RecordFileReader>(FormatOf(kind).reader);
}

std::optional<ReaderKind> ReaderForName(std::string_view name) {
    for (const FormatEntry& format : Formats()) {
        if (format.name == name) {
            return format.kind;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ReaderNames() {
    std::vector<std::string> names;
    for (const FormatEntry& format : Formats()) {
        names.emplace_back(format.name);
    }
    return names;
}

ReaderKind ReaderForContent(std::span<const std::uint8_t> head) {
    for (const FormatEntry& format : Formats()) {
        if (format.shownBy != nullptr && format.shownBy(head)) {
            return format.kind;
        }
    }
    return ReaderKind::None;
}

ReaderChoice ChooseReader(const std::filesystem::path& path, std::optional<ReaderKind> format,
                          InputFile* file) {
    if (format) {
        return {*format};
    }
    if (const ReaderKind byName = ReaderForPath(path); byName != ReaderKind::None) {
        return {byName};
    }
    if (file == nullptr) {
        return {ReaderKind::None, false};
    }
    std::array<std::uint8_t, kHeadBytes> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file->get());
    std::rewind(file->get());
    return {ReaderForContent(std::span(head).first(got))};
}

} // namespace marbek
