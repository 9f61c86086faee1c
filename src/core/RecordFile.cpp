#include "RecordFile.h"

#include "Crc16.h"
#include "EpromTypes.h"
#include "InputFile.h"

#include <algorithm>

namespace marbek {

RecordLine ReadRecordLine(ByteReader& input, std::string& line) {
    line.clear();
    if (input.Peek() == ByteReader::kEnd) {
        return RECORD_LINE_NONE;
    }
    for (int c = input.Peek(); c != ByteReader::kEnd; c = input.Peek()) {
        if (c == '\n' || c == '\r') {
            (void)input.Get();
            if (c == '\r' && input.Peek() == '\n') {
                (void)input.Get();
            }
            break;
        }
        if (line.size() == kMaxRecordLineChars) {
            return RECORD_LINE_CUT;
        }
        line.push_back(static_cast<char>(input.Get()));
    }
    return RECORD_LINE_WHOLE;
}

void SkipRecordLineRest(ByteReader& input) {
    std::string rest;
    while (ReadRecordLine(input, rest) == RECORD_LINE_CUT) {
    }
}

bool IsRecordTrailer(std::string_view text) noexcept {
    return text.find_first_not_of(" \t\r\x1A") == std::string_view::npos;
}

bool IsBlankRecordLine(std::string_view line) noexcept {
    return IsRecordTrailer(line);
}

LoadFault NonHexadecimalFault(std::string_view line, std::size_t from, std::size_t to) noexcept {
    for (std::size_t i = from; i < std::min(to, line.size()); ++i) {
        if (kHexDigitValue[static_cast<unsigned char>(line[i])] < 0) {
            return {LoadFaultKind::NotHexadecimal, i + 1, 0, static_cast<unsigned char>(line[i])};
        }
    }
    return {};
}

LoadFault LengthFault(std::string_view line, std::size_t lengthAt, std::uint64_t needed) noexcept {
    const std::size_t from = lengthAt + 2;
    const LoadFault notHex = NonHexadecimalFault(line, from, from + 2 * needed);
    if (notHex.kind != LoadFaultKind::None) {
        return notHex;
    }
    const std::uint64_t held = line.size() > from ? (line.size() - from) / 2 : 0;
    if (held < needed) {
        return {LoadFaultKind::Length, static_cast<std::uint64_t>(HexByteAt(line, lengthAt)),
                needed, held};
    }
    return {};
}

namespace {

// Reads the rest of a line that ReadRecordLine cut: true when it is record
// trailer text to its end (the line has then been read to its end), false at
// its first other character (reading stops there).
bool RestOfLineIsTrailer(ByteReader& input) {
    std::string rest;
    RecordLine got = RECORD_LINE_CUT;
    while (got == RECORD_LINE_CUT) {
        got = ReadRecordLine(input, rest);
        if (!IsRecordTrailer(rest)) {
            return false;
        }
    }
    return true;
}

// After the end of a file: the number of the first later line that starts
// (StartsDataRecord or StartsRecord as dataOnly says), or 0 when none does.
// lineNo is the line that ended the file.
std::uint32_t RecordAfterEnd(ByteReader& input, const RecordParser& parser, bool dataOnly,
                             std::uint32_t lineNo, RecordLine got, std::string& line) {
    if (got == RECORD_LINE_CUT) {
        SkipRecordLineRest(input);
    }
    while ((got = ReadRecordLine(input, line)) != RECORD_LINE_NONE) {
        ++lineNo;
        if (dataOnly ? parser.StartsDataRecord(line) : parser.StartsRecord(line)) {
            return lineNo;
        }
        if (got == RECORD_LINE_CUT) {
            SkipRecordLineRest(input);
        }
    }
    return 0;
}

// After data past the image's end: reads the rest of the file into image,
// which stores nothing from now on and only notes where the data lies, up to
// whatever ends the file's data (an end record, a bad line, end of file).
// got is what ReadRecordLine gave for the line that reached past the end.
void ReadDataSpan(ByteReader& input, RecordParser& parser, ImageWriter& image, RecordLine got) {
    image.StopStoring();
    std::string line;
    LoadFault ignored; // the load has failed already: a bad line here only ends the span
    do {
        if (got == RECORD_LINE_CUT) {
            SkipRecordLineRest(input);
        }
        got = ReadRecordLine(input, line);
    } while (
        got != RECORD_LINE_NONE &&
        (IsBlankRecordLine(line) || parser.TakeLine(line, image, ignored) == RecordStep::Next));
}

} // namespace

std::optional<std::uint64_t> FittingBase(std::uint64_t lowest, std::uint64_t highestEnd,
                                         std::uint64_t capacity) noexcept {
    // EPROM sizes are powers of two, so the rounding is a mask.
    const std::uint64_t aligned = lowest & ~(capacity - 1);
    if (highestEnd - aligned <= capacity) {
        return aligned;
    }
    if (highestEnd - lowest <= capacity) {
        return lowest;
    }
    return std::nullopt;
}

LoadWindow LoadWindowFor(const sMemory& record) noexcept {
    const std::uint32_t capacity = ImageCapacity(record);
    return {record.BaseAddress, capacity == 0 ? static_cast<std::uint32_t>(kImageSize) : capacity};
}

bool ImageWriter::Store(std::uint64_t address, std::span<const std::uint8_t> bytes) noexcept {
    // Bytes that would run past 2^64 are outside any window: the end is
    // capped so that it cannot wrap (an ELF address may be near 2^64).
    const std::uint64_t end = address + std::min<std::uint64_t>(bytes.size(), UINT64_MAX - address);
    NoteData(address, bytes.size());
    if (!storing_) {
        return true;
    }
    if (!window_.base) {
        if (end > kImageSize) {
            return false;
        }
        StoreInImage(static_cast<std::uint32_t>(address), bytes);
        return true;
    }
    // The part inside the window is stored, the rest only noted: the load
    // fails either way, and the dump then shows what did fit.
    const std::uint64_t low = *window_.base;
    const std::uint64_t high = low + std::min<std::uint64_t>(window_.size, kImageSize);
    const std::uint64_t first = std::clamp(address, low, high);
    const std::uint64_t last = std::clamp(end, low, high);
    NoteOutside(address, std::min(end, first));
    NoteOutside(std::max(address, last), end);
    if (first < last) {
        StoreInImage(static_cast<std::uint32_t>(first - low),
                     bytes.subspan(static_cast<std::size_t>(first - address),
                                   static_cast<std::size_t>(last - first)));
    }
    return true;
}

void ImageWriter::NoteData(std::uint64_t first, std::uint64_t size) noexcept {
    const std::uint64_t end = first + std::min(size, UINT64_MAX - first);
    if (first >= end) {
        return;
    }
    fileLowest_ = fileAny_ ? std::min(fileLowest_, first) : first;
    fileHighestEnd_ = fileAny_ ? std::max(fileHighestEnd_, end) : end;
    fileAny_ = true;
}

PastEndFinding ImageWriter::FileSpan(std::uint32_t size) const noexcept {
    if (!fileAny_) {
        return {};
    }
    return {true, fileLowest_, fileHighestEnd_ - 1,
            FittingBase(fileLowest_, fileHighestEnd_, size)};
}

void ImageWriter::NoteOutside(std::uint64_t first, std::uint64_t end) noexcept {
    if (first >= end) {
        return;
    }
    outside_.first = outside_.any ? std::min(outside_.first, first) : first;
    outside_.last = outside_.any ? std::max(outside_.last, end - 1) : end - 1;
    outside_.any = true;
}

void ImageWriter::StoreInImage(std::uint32_t at, std::span<const std::uint8_t> bytes) noexcept {
    if (bytes.empty()) {
        return;
    }
    const auto end = static_cast<std::uint32_t>(at + bytes.size());
    for (std::uint32_t a = at; a < end; ++a) {
        const std::uint8_t byte = bytes[a - at];
        if (written_[a] && buffer_[a] != byte) {
            conflicting_[a] = true;
        }
        written_[a] = true;
        buffer_[a] = byte;
    }
    lowest_ = any_ ? std::min(lowest_, at) : at;
    highestEnd_ = any_ ? std::max(highestEnd_, end) : end;
    any_ = true;
}

OverlapFinding ImageWriter::Overlap() const {
    OverlapFinding found;
    found.bytes = static_cast<std::uint32_t>(conflicting_.count());
    if (found.bytes == 0) {
        return found;
    }
    for (std::uint32_t a = 0; a < kImageSize; ++a) {
        if (!conflicting_[a]) {
            continue;
        }
        if (!found.runs.empty() && found.runs.back().last + 1 == a) {
            found.runs.back().last = a;
        } else {
            found.runs.push_back({a, a});
        }
    }
    found.first = found.runs.front().first;
    return found;
}

AboveEpromFinding ImageWriter::AboveEprom(std::uint32_t capacity) const noexcept {
    AboveEpromFinding found;
    if (!any_ || capacity == 0 || highestEnd_ <= capacity) {
        return found;
    }
    found.any = true;
    found.last = highestEnd_ - 1;
    found.first = std::max(lowest_, capacity);
    while (!written_[found.first]) {
        ++found.first;
    }
    if (const auto base = FittingBase(lowest_, highestEnd_, capacity)) {
        found.fittingBase = static_cast<std::uint32_t>(*base);
    }
    return found;
}

void ImageWriter::Describe(sMemory& record) const noexcept {
    record.StartAddress = any_ ? lowest_ : 0;
    record.ByteCount = any_ ? highestEnd_ - lowest_ : 0;
    record.Crc16 = Crc16Of(ConstImageSpan(buffer_).subspan(record.StartAddress, record.ByteCount));
}

void BeginLoad(sMemory& record, int epromItemIndex) noexcept {
    record.Crc16 = 0;
    ApplyEpromIndex(record, epromItemIndex);
}

RecordLoadResult LoadRecordFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                RecordParser& parser) {
    BeginLoad(record, epromItemIndex);
    const FilePtr file = OpenInputFile(record.FileNameBuf());
    if (!file) {
        return {RECORD_NOT_OPEN, 0};
    }

    RecordLoadResult result;
    ImageWriter image(buffer, LoadWindowFor(record));
    std::uint32_t lineNo = 0;
    std::string line;
    line.reserve(kMaxRecordLineChars);
    ByteReader input(file.get());
    for (RecordLine got; (got = ReadRecordLine(input, line)) != RECORD_LINE_NONE;) {
        ++lineNo;
        // A cut line is judged by its first kMaxRecordLineChars characters
        // (the rest of a bad record need not be read) and then by its rest,
        // which only trailer text may fill.
        RecordStep step =
            IsBlankRecordLine(line) ? RecordStep::Next : parser.TakeLine(line, image, result.fault);
        if (step != RecordStep::Bad && got == RECORD_LINE_CUT) {
            if (!RestOfLineIsTrailer(input)) {
                step = RecordStep::Bad;
                result.fault = {LoadFaultKind::TextAfterRecord};
            }
            got = RECORD_LINE_WHOLE;
        }
        if (step == RecordStep::End || step == RecordStep::SoftEnd) {
            const bool dataOnly = step == RecordStep::End;
            if (const std::uint32_t later =
                    RecordAfterEnd(input, parser, dataOnly, lineNo, got, line)) {
                step = RecordStep::Bad;
                lineNo = later;
                result.fault = {dataOnly ? LoadFaultKind::DataAfterEnd
                                         : LoadFaultKind::RecordAfterEnd};
            }
        }
        if (step == RecordStep::Bad) {
            result.code = RECORD_BAD_RECORD;
            result.badLine = lineNo;
        } else if (step == RecordStep::PastEnd) {
            result.code = RECORD_PAST_END;
            ReadDataSpan(input, parser, image, got);
        }
        result.ended = step == RecordStep::End || step == RecordStep::SoftEnd;
        if (step != RecordStep::Next) {
            break;
        }
    }

    result.counted = !result.ended && parser.DataCounted();
    FinishImageLoad(image, record, result);
    return result;
}

void FinishImageLoad(const ImageWriter& image, sMemory& record, RecordLoadResult& result) noexcept {
    image.Describe(record);
    result.overlap = image.Overlap();
    result.aboveEprom = image.AboveEprom(ImageCapacity(record));
    result.outside = image.Outside();
    if (result.code == RECORD_PAST_END) {
        result.pastEnd = image.FileSpan(LoadWindowFor(record).size);
    }
    if (result.code != RECORD_NO_DATA) {
        return;
    }
    if (result.outside.any) {
        result.code = RECORD_OUTSIDE_BASE;
    } else if (image.Any()) {
        result.code = record.ByteCount > ImageCapacity(record) ? RECORD_OVER_CAPACITY : RECORD_OK;
    }
}

} // namespace marbek
