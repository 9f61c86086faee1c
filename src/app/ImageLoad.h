#pragma once

#include "ImageNames.h"
#include "ReaderChoice.h"
#include "core/AddressRange.h"
#include "core/Checksum.h"
#include "core/EpromTypes.h"
#include "core/Memory.h"
#include "core/RecordFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marbek {

// How a load ended, one meaning each, whatever the reader. The readers' own
// result codes give the same number different meanings (2 is "past 0xFFFF"
// for a record file, "larger than 64 KB" for a binary one); they appear only
// in the "result N" line.
enum class LoadOutcome {
    NotRun,       // no reader ran: unknown file type, a switch entry, an offset that is no number
    Good,         // loaded, and the span fits the EPROM (HEX and S-record 3, binary 0)
    NoData,       // a record file without data records (0)
    OverCapacity, // the span exceeds the EPROM (record file 1, binary 5; a binary file that
                  // would leave the 64 KB image stores nothing)
    OutsideBase,  // with a base address, data lies outside the EPROM from there (record file 7)
    PastEnd,      // a record reaches past 0xFFFF; reading stopped there (record file 2)
    TooLarge,     // a binary file larger than 64 KB; nothing stored (binary 2)
    NotOpened,    // the file does not open (4)
    BadRecord,    // a line before the end record does not parse (record file 6)
};

// The EPROMs an image fills, for a line: "2764", or "2 x 2764" when dealt to two.
[[nodiscard]] std::string EpromName(const EpromType& type, std::uint32_t lanes);

// The file name without its directory, as text for a line.
[[nodiscard]] std::string FileNamePart(const std::filesystem::path& path);

// A file name or path as it may be shown in a line: control characters
// escaped (see PrintableText), so that a name holding a line break cannot
// forge a line of its own in the output or the log.
[[nodiscard]] std::string ShownName(std::string_view path);
// The same for a path.
[[nodiscard]] std::string ShownPath(const std::filesystem::path& path);

// The image a load writes: the record, its buffer and its image number (1 or 2).
struct ImageSlot {
    sMemory& record;
    ImageSpan buffer;
    std::uint32_t imageNo;
};

// The option controls a load reads, taken when it starts.
struct LoadOptions {
    LoadOptions() = default;
    LoadOptions(int item, std::string offset, bool clear)
        : epromItemIndex(item), offsetText(std::move(offset)), clearMemory(clear) {}

    int epromItemIndex = 5;       // EPROM type box item; -1: none selected
    std::string offsetText = "0"; // offset typed for a raw binary file
    bool clearMemory = true;      // erase the buffer before loading
    // The reader to use whatever the file's name and content; none: by name, then content.
    std::optional<ReaderKind> format = std::nullopt;
    // The file address that becomes the EPROM's address 0 for a record file
    // (sMemory::BaseAddress); empty: none. A binary file ignores it.
    std::optional<std::uint32_t> base;
    // Set when the base was typed as text that is no address: a record file
    // is then refused with this text as the error, whichever way its reader
    // was chosen, and nothing of the image changes; a binary file, which
    // has no addresses, loads as usual.
    std::string baseRefusal;
    std::uint32_t lanes = 1; // EPROMs the image is dealt to (sMemory::Lanes)
    // How the lines name the base option: "--base", or the window's field.
    std::string baseName = "--base";
    // The checksum to write into the image once loaded (ImageChecksum.h); empty: none.
    std::optional<ChecksumRequest> checksum;
};

// What one open or reload did, for a front end to show.
struct LoadReport {
    std::vector<std::string> lines; // memo lines, in order
    ReaderKind reader = ReaderKind::None;
    LoadOutcome outcome = LoadOutcome::NotRun;
    bool redrawDump = false;          // the buffer changed and the dump must be redrawn
    std::optional<std::string> error; // a failure to show in the error box (offset text)
    std::string openFailure;   // why the file did not open ("Permission denied"); empty: it did
    std::uint32_t badLine = 0; // the line of a bad record
    LoadFault fault{};         // what is wrong with a bad file, where the reader says
    bool hasData = false;      // the reader stored at least one byte
    bool complete = false;     // the file was whole: a record file reached its end
                               // record, a binary file held at least one byte
    // The bytes a record file wrote more than once with different values, as
    // runs in address order; the last value written is in the buffer.
    std::vector<AddressRange> overlaps;
    std::string outside; // with a base: the data it left outside, as a phrase ("data at ...")
    // Data past 0xFFFF: the base that maps it to the EPROM, as a phrase
    // ("--base 0xFC0000 maps it to the EPROM"); empty when none does.
    std::string pastEndHint;
    // The lines of `lines` that warn ("Warning: ..."), in the same order: a
    // front end that hides the memo lines still shows these.
    std::vector<std::string> warnings;
    std::optional<WrittenChecksum> checksum; // the checksum the load wrote into the image
    // An ELF file's sections and symbols (ReadImageNames); null for other files.
    std::shared_ptr<const ImageNames> names;

    // A good load: the span fits the EPROM.
    [[nodiscard]] bool Loaded() const noexcept { return outcome == LoadOutcome::Good; }
    [[nodiscard]] bool NotOpened() const noexcept { return outcome == LoadOutcome::NotOpened; }
    // True when the load left something worth sending to the box: a good
    // load, or data over the EPROM's capacity (the box is told the type and
    // warns), with at least one byte. Every other outcome, and a load
    // without data (an empty binary file), sends nothing.
    [[nodiscard]] bool WorthSending() const noexcept;
};

// What is wrong with a load of path, as one phrase for a user that names the
// file ("rom.hex: no data", "rom.hex: bad record in line 5: checksum 0x3C,
// the record's bytes give 0x3D", "cannot open /tmp/rom.hex: Permission
// denied"); empty for a good load with data.
[[nodiscard]] std::string LoadProblemText(const LoadReport& report,
                                          const std::filesystem::path& path);

// Loads path into an image: the common part of the open and the reload
// command. slot is empty for the switch entries, which load nothing.
// Writes the "Filename: " line; then chooses the reader (ChooseReader with
// options.format). A file of no known type gets an "Unknown file type" line
// and loads nothing; a file that had to be opened to know its type and did
// not open gets "File not Open". Otherwise sets the record's file name,
// erases the buffer when asked, runs the reader and writes the "result ",
// "File not Open", "Bad record in line N" (an ELF file: "Bad ELF file: " and
// what is wrong), "CRC16: 0x" and "Bytes loaded: " lines, then a warning line each for bytes a
// record file writes twice with different values, for data above the EPROM's last address (naming
// the base that would map it to the EPROM), for more bytes than the EPROM holds and for a HEX or
// S-record file read to its end without an end record (it may be cut short); then a line for data
// past 0xFFFF that names the base that would map it to the EPROM, where one does, and one for the
// data a base address left outside. A load worth sending gets the options' checksum
// (WriteImageChecksum), its line right after the summary lines. The record takes the options' base
// and lanes. The image number is set unless the offset text was not a number, the options'
// baseRefusal refused a record file, or the checksum does not fit the EPROM (ChecksumProblem), in
// which case the load stops with `error` set; the checksum's stops it before anything is read.
// An ELF file's names are read once its reader ran (`names`).
// The file is opened once (OpenInputFile), for the content test and the
// reader alike; opened, when given, is that open already made by the caller
// (a check that read the content first), and the load reads it instead.
[[nodiscard]] LoadReport LoadImageFile(const std::filesystem::path& path,
                                       std::optional<ImageSlot> slot, const LoadOptions& options,
                                       std::optional<Result<InputFile>> opened = std::nullopt);

} // namespace marbek
