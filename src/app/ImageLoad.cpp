#include "ImageLoad.h"

#include "core/BinReader.h"
#include "core/HexReader.h"
#include "core/IntText.h"
#include "core/SrecReader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace marbek {
namespace {

std::string UpperExtension(std::string_view path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

std::string CrcLine(std::uint16_t crc) {
    char text[16];
    std::snprintf(text, sizeof text, "CRC16: 0x%04X", static_cast<unsigned>(crc));
    return text;
}

void AddSummaryLines(LoadReport& report, const sMemory& record) {
    report.lines.push_back(CrcLine(record.Crc16));
    report.lines.push_back("Bytes loaded: " + std::to_string(record.ByteCount));
}

using RecordReader = HexLoadResult (*)(ImageSpan, sMemory&, int);

// The Intel HEX or the S-record reader: the same result codes and memo lines.
void RunRecordReader(RecordReader reader, LoadReport& report, const ImageSlot& slot,
                     const LoadOptions& options) {
    const HexLoadResult loaded = reader(slot.buffer, slot.record, options.epromItemIndex);
    report.result = loaded.code;
    report.lines.push_back("result " + std::to_string(loaded.code));
    if (loaded.code == HEX_NOT_OPEN) {
        report.lines.emplace_back("File not Open");
        // The reader stored nothing, but the buffer may just have been erased:
        // the dump must not go on showing bytes that are no longer there.
        report.redrawDump = options.clearMemory;
    } else {
        report.redrawDump = true;
    }
    if (loaded.code == HEX_BAD_RECORD) {
        report.lines.push_back("Bad record in line " + std::to_string(loaded.badLine));
    }
}

// Returns false when the offset text was not a number.
bool RunBinReader(LoadReport& report, const ImageSlot& slot, const LoadOptions& options) {
    try {
        const std::uint32_t code =
            LoadBinFile(slot.buffer, slot.record, options.epromItemIndex, options.offsetText);
        report.result = code;
        report.lines.push_back("result " + std::to_string(code));
        report.redrawDump = true;
        return true;
    } catch (const IntConversionError& e) {
        report.error = e.what();
        return false;
    }
}

} // namespace

ReaderKind ReaderForPath(std::string_view path) {
    const std::string ext = UpperExtension(path);
    if (ext == ".HEX" || ext == ".IHX") {
        return ReaderKind::IntelHex;
    }
    if (ext == ".S19" || ext == ".S28" || ext == ".S37" || ext == ".SREC" || ext == ".MOT") {
        return ReaderKind::MotorolaSrec;
    }
    if (ext == ".BIN") {
        return ReaderKind::Binary;
    }
    return ReaderKind::None;
}

bool ReadsRecords(ReaderKind kind) noexcept {
    return kind == ReaderKind::IntelHex || kind == ReaderKind::MotorolaSrec;
}

std::string FileNamePart(std::string_view path) {
    return std::filesystem::path(path).filename().string();
}

bool LoadReport::Loaded() const noexcept {
    if (!result) {
        return false;
    }
    return (ReadsRecords(reader) && *result == HEX_OK) ||
           (reader == ReaderKind::Binary && *result == BIN_OK);
}

bool LoadReport::NotOpened() const noexcept {
    if (!result) {
        return false;
    }
    return (ReadsRecords(reader) && *result == HEX_NOT_OPEN) ||
           (reader == ReaderKind::Binary && *result == BIN_NOT_OPEN);
}

LoadReport LoadImageFile(const std::string& path, std::optional<ImageSlot> slot,
                         const LoadOptions& options) {
    LoadReport report;
    report.lines.push_back("Filename: " + FileNamePart(path));
    if (!slot) {
        return report;
    }
    report.reader = ReaderForPath(path);
    if (report.reader != ReaderKind::None) {
        if (options.clearMemory) {
            EraseImage(slot->buffer);
        }
        slot->record.FileName = path;
        if (report.reader == ReaderKind::IntelHex) {
            RunRecordReader(LoadHexFile, report, *slot, options);
        } else if (report.reader == ReaderKind::MotorolaSrec) {
            RunRecordReader(LoadSrecFile, report, *slot, options);
        } else if (!RunBinReader(report, *slot, options)) {
            return report;
        }
        AddSummaryLines(report, slot->record);
    }
    slot->record.ImageNo = slot->imageNo;
    return report;
}

} // namespace marbek
