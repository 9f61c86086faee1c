#pragma once

// Which reader loads a file: by a format the user names, by the file's
// extension, or by its first bytes. Both front ends choose through here, so
// that a file the command line reads the window reads the same way.

#include "core/BinReader.h"
#include "core/InputFile.h"
#include "core/RecordFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace marbek {

enum class ReaderKind { None, IntelHex, MotorolaSrec, Binary, Elf };

// Which reader a file name selects, by its extension in any case: .hex and
// .ihx Intel HEX; .s19, .s28, .s37, .srec and .mot Motorola S-record; .elf,
// .out and .axf ELF; .bin binary. None for any other name.
[[nodiscard]] ReaderKind ReaderForPath(const std::filesystem::path& path);

// The extensions ReaderForPath knows for kind, in lower case with their dot;
// for None, every extension it knows.
[[nodiscard]] std::vector<std::string_view> ExtensionsOf(ReaderKind kind);

// A reader of a file without addresses, placed at the offset typed (LoadBinFile).
using PlacedFileReader = BinResult (*)(ImageSpan, sMemory&, int, std::string_view, InputFile&);

// The load function of a format: a reader of a file with addresses, whose
// results are the RecordResult codes, or one placed at an offset.
using FormatReader = std::variant<RecordFileReader, PlacedFileReader>;

// The reader of kind; kind is not None.
[[nodiscard]] FormatReader ReaderOf(ReaderKind kind);

// True for the readers of files that carry their own addresses (Intel HEX,
// S-record, ELF): their results are the RecordResult codes (core/RecordFile.h),
// and an offset does not apply to them.
[[nodiscard]] bool ReadsRecords(ReaderKind kind);

// The format names a user gives (`--format`): "ihex", "srec", "elf", "bin".
[[nodiscard]] std::optional<ReaderKind> ReaderForName(std::string_view name);
[[nodiscard]] std::vector<std::string> ReaderNames();

// The reader a file's first bytes show: ELF for the ELF magic; else, at the
// first byte that is not a blank, tab, CR or LF, Intel HEX for ':' and
// S-record for 'S' and a digit. None for anything else (binary files have no
// mark of their own). Each format's test is its row's in the reader table;
// the first byte tells them apart, so no head passes two.
[[nodiscard]] ReaderKind ReaderForContent(std::span<const std::uint8_t> head);

// What ChooseReader found.
struct ReaderChoice {
    ReaderKind kind = ReaderKind::None;
    bool opened = true; // false: the content had to be read, and the file did not open
};

// The reader for path: format when given, else the extension's, else the
// content's: the first bytes of file, the open file at path (null when it
// did not open), which is then rewound for the reader.
[[nodiscard]] ReaderChoice ChooseReader(const std::filesystem::path& path,
                                        std::optional<ReaderKind> format, InputFile* file);

} // namespace marbek
