#include "ReaderChoice.h"

#include "core/ElfReader.h"
#include "core/InputFile.h"
#include "core/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace marbek {
namespace {

struct FormatEntry {
    ReaderKind kind;
    std::string_view name;
    std::vector<std::string_view> extensions;
};

const std::array<FormatEntry, 4>& Formats() {
    static const std::array<FormatEntry, 4> formats = {{
        {ReaderKind::IntelHex, "ihex", {".hex", ".ihx"}},
        {ReaderKind::MotorolaSrec, "srec", {".s19", ".s28", ".s37", ".srec", ".mot"}},
        {ReaderKind::Elf, "elf", {".elf", ".out", ".axf"}},
        {ReaderKind::Binary, "bin", {".bin"}},
    }};
    return formats;
}

std::string LowerExtension(std::string_view path) {
    std::string ext = Utf8FromPath(PathFromUtf8(path).extension());
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool IsBlank(std::uint8_t byte) noexcept {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Enough of a file's start to find its first byte that is not blank: a file
// that opens with more blank lines than this is no record file anyone wrote.
constexpr std::size_t kHeadBytes = 4096;

} // namespace

ReaderKind ReaderForPath(std::string_view path) {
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

bool ReadsRecords(ReaderKind kind) noexcept {
    return kind == ReaderKind::IntelHex || kind == ReaderKind::MotorolaSrec ||
           kind == ReaderKind::Elf;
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

ReaderKind ReaderForContent(std::span<const std::uint8_t> head) noexcept {
    if (StartsWithElfMagic(head)) {
        return ReaderKind::Elf;
    }
    const auto first = std::find_if_not(head.begin(), head.end(), IsBlank);
    if (first == head.end()) {
        return ReaderKind::None;
    }
    if (*first == ':') {
        return ReaderKind::IntelHex;
    }
    const auto next = first + 1;
    if (*first == 'S' && next != head.end() && std::isdigit(*next) != 0) {
        return ReaderKind::MotorolaSrec;
    }
    return ReaderKind::None;
}

ReaderChoice ChooseReader(const std::string& path, std::optional<ReaderKind> format,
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

ReaderChoice ChooseReader(const std::string& path, std::optional<ReaderKind> format) {
    if (format || ReaderForPath(path) != ReaderKind::None) {
        return ChooseReader(path, format, nullptr);
    }
    Result<InputFile> file = OpenInputFile(path);
    return ChooseReader(path, format, file ? &*file : nullptr);
}

} // namespace marbek
