#include "ImageLoad.h"

#include "ImageChecksum.h"
#include "LoadFaultText.h"
#include "core/BinReader.h"
#include "core/Digits.h"
#include "core/EpromTypes.h"
#include "core/InputFile.h"
#include "core/IntText.h"
#include "core/PrintableText.h"
#include "core/Utf8Path.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>

namespace marbek {
namespace {

void AddSummaryLines(LoadReport& report, const sMemory& record) {
    report.lines.push_back("CRC16: " + HexText(record.Crc16, 4));
    report.lines.push_back("Bytes loaded: " + std::to_string(record.ByteCount));
}

// The EPROM a record is loaded for.
std::string EpromText(const sMemory& record) {
    return EpromName(EpromTypeForCode(record.EpromType), record.Lanes);
}

// What a base address left out, as a phrase: "data at 0x0000-0x00FF lies
// outside the 2764 at base 0xE000 (0xE000-0xFFFF)".
std::string OutsidePhrase(const OutsideFinding& outside, const sMemory& record) {
    const std::uint64_t base = record.BaseAddress.value_or(0);
    // The window's last address is base + size - 1: for a 2764 at 0xE000 that is 0xE000 + 0x2000 -
    // 1 = 0xFFFF. The phrase must begin with "data", as RunRecordReader replaces its first letter.
    return "data at " + HexText(outside.first, 4) + "-" + HexText(outside.last, 4) +
           " lies outside the " + EpromText(record) + " at base " + HexText(base, 4) + " (" +
           HexText(base, 4) + "-" + HexText(base + LoadWindowFor(record).size - 1, 4) + ")";
}

// The lines that follow the summary lines: the warnings first, then what
// tells why a failed load failed.
struct AfterSummary {
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
};

// "(--base 0xFC0000 maps it to the EPROM)", in the options' name of the base.
std::string BaseHint(const std::string& baseName, std::uint64_t base) {
    return baseName + " " + HexText(base, 4) + " maps it to the EPROM";
}

// The warning of more bytes than the EPROM holds: "8192 bytes do not fit the
// 2716's 2048"; none without a type.
std::optional<std::string> CapacityWarning(const sMemory& record) {
    if (record.EpromType == 0 || record.ByteCount <= ImageCapacity(record)) {
        return std::nullopt;
    }
    return "Warning: " + std::to_string(record.ByteCount) + " bytes do not fit the " +
           EpromText(record) + "'s " + std::to_string(ImageCapacity(record));
}

// A text record file read to its end without its end record: a build cut
// short, or a copy interrupted at a line's end. What it holds loads as it
// is, but the user is told. An S-record file whose count record matched
// lost no data (srec_cat writes no S9 without a start address).
bool EndRecordMissing(const RecordLoadResult& loaded, ReaderKind reader) noexcept {
    const bool readToEnd = loaded.code == RecordResult::Ok ||
                           loaded.code == RecordResult::OverCapacity ||
                           loaded.code == RecordResult::OutsideBase;
    return reader != ReaderKind::Elf && readToEnd && !loaded.ended && !loaded.counted;
}

// "Warning: data at 0xE000-0xFFFF lies above the 2764's last address 0x1FFF".
std::string AboveEpromLine(std::uint32_t first, std::uint32_t last, const sMemory& record) {
    return "Warning: data at " + HexText(first, 4) + "-" + HexText(last, 4) + " lies above the " +
           EpromText(record) + "'s last address " + HexText(ImageCapacity(record) - 1, 4);
}

// A binary file stored at an offset that puts part of it above the EPROM's
// last address; none when it was not stored (it would leave the image).
std::optional<std::string> BinAboveEpromWarning(const sMemory& record) {
    const std::uint64_t end = std::uint64_t{record.StartAddress} + record.ByteCount;
    const std::uint32_t capacity = ImageCapacity(record);
    if (record.EpromType == 0 || record.ByteCount == 0 || end > kImageSize || end <= capacity) {
        return std::nullopt;
    }
    return AboveEpromLine(std::max(record.StartAddress, capacity),
                          static_cast<std::uint32_t>(end - 1), record);
}

// The warnings of a record file load; they follow the summary lines.
std::vector<std::string> FindingLines(const RecordLoadResult& loaded, const sMemory& record,
                                      const std::string& baseName) {
    std::vector<std::string> lines;
    if (loaded.overlap.bytes > 0) {
        lines.push_back("Warning: " + std::to_string(loaded.overlap.bytes) +
                        (loaded.overlap.bytes == 1 ? " byte is" : " bytes are") +
                        " written more than once with different values, the first at " +
                        HexText(loaded.overlap.first, 4) + "; the last value written is kept");
    }
    if (loaded.aboveEprom.any) {
        std::string line = AboveEpromLine(loaded.aboveEprom.first, loaded.aboveEprom.last, record);
        if (loaded.aboveEprom.fittingBase) {
            line += " (" + BaseHint(baseName, *loaded.aboveEprom.fittingBase) + ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// "result 3": the reader's code as its number, the one place a code becomes one.
std::string ReaderResultLine(std::uint32_t number) {
    return "result " + std::to_string(number);
}

LoadOutcome RecordOutcome(RecordResult code) noexcept {
    switch (code) {
    case RecordResult::Ok:
        return LoadOutcome::Good;
    case RecordResult::NoData:
        return LoadOutcome::NoData;
    case RecordResult::OverCapacity:
        return LoadOutcome::OverCapacity;
    case RecordResult::PastEnd:
        return LoadOutcome::PastEnd;
    case RecordResult::NotOpen:
        return LoadOutcome::NotOpened;
    case RecordResult::OutsideBase:
        return LoadOutcome::OutsideBase;
    case RecordResult::BadRecord:
        return LoadOutcome::BadRecord;
    }
    return LoadOutcome::BadRecord; // no other value is made
}

LoadOutcome BinOutcome(BinResult code) noexcept {
    switch (code) {
    case BinResult::Ok:
        return LoadOutcome::Good;
    case BinResult::TooLarge:
        return LoadOutcome::TooLarge;
    case BinResult::NotOpen:
        return LoadOutcome::NotOpened;
    case BinResult::OverCapacity:
        return LoadOutcome::OverCapacity;
    case BinResult::BadOffset: // stops the load before it has an outcome
        break;
    }
    return LoadOutcome::NotRun;
}

// The line of data past 0xFFFF when a base maps all of it to the EPROM
// (the base must be one a user can give: 32 bits); sets the report's hint.
std::optional<std::string> PastEndLine(const PastEndFinding& pastEnd, LoadReport& report,
                                       const std::string& baseName) {
    // Data that only runs over 0xFFFF is a broken file more likely than one
    // built for another address: only data wholly above it gets the hint.
    if (pastEnd.first < kImageSize || !pastEnd.fittingBase || *pastEnd.fittingBase > UINT32_MAX) {
        return std::nullopt;
    }
    report.pastEndHint = BaseHint(baseName, *pastEnd.fittingBase);
    return "Data at " + HexText(pastEnd.first, 4) + "-" + HexText(pastEnd.last, 4) +
           " reaches past 0xFFFF (" + report.pastEndHint + ")";
}

// The Intel HEX, S-record or ELF reader: the same result codes and memo
// lines. Returns the lines that follow the summary.
AfterSummary RunRecordReader(RecordFileReader reader, LoadReport& report, const ImageSlot& slot,
                             const LoadOptions& options, InputFile* file,
                             const std::filesystem::path& path) {
    const RecordLoadResult loaded =
        file != nullptr ? reader(slot.buffer, slot.record, options.epromItemIndex, *file)
                        : NotOpenedLoad(slot.record, options.epromItemIndex);
    report.outcome = RecordOutcome(loaded.code);
    report.complete = loaded.ended;
    report.overlaps = loaded.overlap.runs;
    report.lines.push_back(ReaderResultLine(ResultNumber(loaded.code)));
    if (report.NotOpened()) {
        report.lines.emplace_back("File not Open");
        // The reader stored nothing, but the buffer may just have been erased:
        // the dump must not go on showing bytes that are no longer there.
        report.redrawDump = options.clearMemory;
    } else {
        report.redrawDump = true;
    }
    report.badLine = loaded.badLine;
    report.fault = loaded.fault;
    if (report.reader == ReaderKind::Elf) {
        // An ELF file has no lines to name: the memo says what is wrong.
        if (report.outcome == LoadOutcome::BadRecord) {
            report.lines.push_back("Bad ELF file: " + LoadFaultText(loaded.fault, report.reader));
        } else if (loaded.fault.kind != LoadFaultKind::None) {
            report.lines.push_back("No data: " + LoadFaultText(loaded.fault, report.reader));
        }
    } else if (report.outcome == LoadOutcome::BadRecord) {
        report.lines.push_back("Bad record in line " + std::to_string(loaded.badLine));
    }
    AfterSummary after{FindingLines(loaded, slot.record, options.baseName), {}};
    if (EndRecordMissing(loaded, report.reader)) {
        after.warnings.push_back("Warning: " + ShownName(FileNamePart(path)) +
                                 " has no end record: it may be cut short");
    }
    if (loaded.code == RecordResult::PastEnd) {
        if (auto line = PastEndLine(loaded.pastEnd, report, options.baseName)) {
            after.notes.push_back(std::move(*line));
        }
    }
    if (loaded.outside.any) {
        report.outside = OutsidePhrase(loaded.outside, slot.record);
        after.notes.push_back("D" + report.outside.substr(1));
    }
    return after;
}

// Returns false when the offset text was not a number.
bool RunBinReader(PlacedFileReader reader, LoadReport& report, const ImageSlot& slot,
                  const LoadOptions& options, InputFile* file) {
    const BinResult code =
        file != nullptr
            ? reader(slot.buffer, slot.record, options.epromItemIndex, options.offsetText, *file)
            : NotOpenedBinLoad(slot.record, options.epromItemIndex);
    if (code == BinResult::BadOffset) {
        report.error = IntConversionErrorText(options.offsetText);
        return false;
    }
    report.outcome = BinOutcome(code);
    report.complete = slot.record.ByteCount > 0;
    report.lines.push_back(ReaderResultLine(ResultNumber(code)));
    report.redrawDump = true;
    return true;
}

} // namespace

std::string EpromName(const EpromType& type, std::uint32_t lanes) {
    const std::string name(type.name);
    return lanes > 1 ? std::to_string(lanes) + " x " + name : name;
}

std::string FileNamePart(const std::filesystem::path& path) {
    return Utf8FromPath(path.filename());
}

std::string ShownName(std::string_view path) {
    return PrintableText(path);
}

std::string ShownPath(const std::filesystem::path& path) {
    return ShownName(Utf8FromPath(path));
}

// Data that exceeds the EPROM may still be sent. A load that stopped early, such as PastEnd or
// BadRecord, may not, even if some bytes were stored.
bool LoadReport::WorthSending() const noexcept {
    return hasData && (outcome == LoadOutcome::Good || outcome == LoadOutcome::OverCapacity);
}

namespace {

std::string UnknownTypeProblem() {
    std::string names;
    for (const std::string& name : ReaderNames()) {
        names += (names.empty() ? "" : "|") + name;
    }
    return "unknown file type: neither its name nor its content shows a format; give one "
           "with --format " +
           names;
}

// A bad record names its line and what is wrong with it; an ELF file has no lines.
std::string BadFileProblem(const LoadReport& report) {
    const std::string why = LoadFaultText(report.fault, report.reader);
    if (report.reader == ReaderKind::Elf) {
        return "bad ELF file: " + why;
    }
    // The reason is optional: without one the text ends after the line number, with no dangling
    // colon.
    return "bad record in line " + std::to_string(report.badLine) + (why.empty() ? "" : ": " + why);
}

// The problem of a load that ran, without the file's name.
std::string LoadProblem(const LoadReport& report) {
    switch (report.outcome) {
    case LoadOutcome::NotRun:
        return report.reader == ReaderKind::None ? UnknownTypeProblem() : "no data";
    case LoadOutcome::BadRecord:
        return BadFileProblem(report);
    case LoadOutcome::PastEnd:
        return std::string(report.reader == ReaderKind::Elf ? "a segment" : "a record") +
               " reaches past 0xFFFF" +
               (report.pastEndHint.empty() ? "" : " (" + report.pastEndHint + ")") +
               "; reading stopped there";
    case LoadOutcome::TooLarge:
        return "larger than 64 KB";
    case LoadOutcome::OutsideBase:
        return report.outside;
    default:
        break;
    }
    if (!report.hasData) {
        const std::string why = LoadFaultText(report.fault, report.reader);
        return why.empty() ? "no data" : why;
    }
    if (report.Loaded()) {
        return {};
    }
    return ReadsRecords(report.reader) ? "the data's span exceeds the EPROM"
                                       : "offset + size exceeds the EPROM or the 64 KB image";
}

// Runs the chosen reader on path: erases the buffer when asked, names the
// file in the record, writes the memo lines. False when the offset text was
// not a number.
bool RunReader(const std::filesystem::path& path, LoadReport& report, const ImageSlot& slot,
               const LoadOptions& options, InputFile* file) {
    if (options.clearMemory) {
        EraseImage(slot.buffer);
    }
    slot.record.FileName = Utf8FromPath(path);
    slot.record.BaseAddress = options.base;
    slot.record.Lanes = options.lanes;
    AfterSummary after;
    const FormatReader reader = ReaderOf(report.reader);
    if (const auto* records = std::get_if<RecordFileReader>(&reader)) {
        after = RunRecordReader(*records, report, slot, options, file, path);
    } else if (!RunBinReader(std::get<PlacedFileReader>(reader), report, slot, options, file)) {
        return false;
    }
    AddSummaryLines(report, slot.record);
    report.hasData = slot.record.ByteCount > 0;
    if (options.checksum && report.WorthSending()) {
        WriteImageChecksum(*options.checksum, slot, report);
    }
    if (report.outcome == LoadOutcome::OverCapacity) {
        if (auto line = CapacityWarning(slot.record)) {
            after.warnings.insert(after.warnings.begin(), std::move(*line));
        }
        if (report.reader == ReaderKind::Binary) {
            if (auto line = BinAboveEpromWarning(slot.record)) {
                after.warnings.push_back(std::move(*line));
            }
        }
    }
    report.warnings.insert(report.warnings.end(), after.warnings.begin(), after.warnings.end());
    report.lines.insert(report.lines.end(), after.warnings.begin(), after.warnings.end());
    report.lines.insert(report.lines.end(), after.notes.begin(), after.notes.end());
    return true;
}

} // namespace

std::string LoadProblemText(const LoadReport& report, const std::filesystem::path& path) {
    if (report.error) {
        return *report.error;
    }
    if (report.NotOpened()) {
        // A file that opened can only have failed its read for a change.
        return "cannot open " + ShownPath(path) + ": " +
               (report.openFailure.empty() ? "it changed while it was read" : report.openFailure);
    }
    const std::string problem = LoadProblem(report);
    return problem.empty() ? problem : ShownName(FileNamePart(path)) + ": " + problem;
}

LoadReport LoadImageFile(const std::filesystem::path& path, std::optional<ImageSlot> slot,
                         const LoadOptions& options, std::optional<Result<InputFile>> opened) {
    LoadReport report;
    report.lines.push_back("Filename: " + ShownName(FileNamePart(path)));
    if (!slot) {
        return report;
    }
    if (options.checksum) {
        if (std::string problem = ChecksumProblem(*options.checksum, options); !problem.empty()) {
            report.error = "Checksum " + problem;
            return report;
        }
    }
    // Opened once: the content test and the reader read this one file, so
    // that a file put in the name's place meanwhile is not read as another format.
    Result<InputFile> input = opened ? std::move(*opened) : OpenInputFile(path);
    InputFile* const file = input ? &*input : nullptr;
    report.openFailure = input.Why();
    const ReaderChoice choice = ChooseReader(path, options.format, file);
    report.reader = choice.kind;
    if (!choice.opened) {
        report.outcome = LoadOutcome::NotOpened;
        report.lines.emplace_back("File not Open");
    } else if (report.reader == ReaderKind::None) {
        report.lines.emplace_back("Unknown file type: not Intel HEX, S-records or ELF");
    } else if (ReadsRecords(report.reader) && !options.baseRefusal.empty()) {
        // Known only now for a file read by its content: no part of the
        // typed text may stand in for the base.
        report.error = options.baseRefusal;
        return report;
    } else if (!RunReader(path, report, *slot, options, file)) {
        return report;
    } else if (report.reader == ReaderKind::Elf) {
        report.names = ReadImageNames(path, file, slot->record);
    }
    slot->record.ImageNo = slot->imageNo;
    return report;
}

} // namespace marbek
