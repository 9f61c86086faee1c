#include "RecordFile.h"

#include "Crc16.h"
#include "EpromTypes.h"
#include "InputFile.h"

#include <algorithm>

namespace marbek {

HexLine ReadHexLine(ByteReader& input, std::string& line) {
    line.clear();
    if (input.Peek() == ByteReader::kEnd) {
        return HEX_LINE_NONE;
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
            return HEX_LINE_CUT;
        }
        line.push_back(static_cast<char>(input.Get()));
    }
    return HEX_LINE_WHOLE;
}

void SkipHexLineRest(ByteReader& input) {
    std::string rest;
    while (ReadHexLine(input, rest) == HEX_LINE_CUT) {
    }
}

bool IsBlankHexLine(std::string_view line) noexcept {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

namespace {

// Reads the rest of a line that ReadHexLine cut after nothing but blanks:
// true when the rest is blank too (the line has then been read to its end),
// false at its first other character (the line is a bad record: reading stops).
bool RestOfLineIsBlank(ByteReader& input) {
    std::string rest;
    HexLine got = HEX_LINE_CUT;
    while (got == HEX_LINE_CUT) {
        got = ReadHexLine(input, rest);
        if (!IsBlankHexLine(rest)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ImageWriter::Store(std::uint64_t address, std::span<const std::uint8_t> bytes) noexcept {
    if (address + bytes.size() > kImageSize) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    const auto at = static_cast<std::uint32_t>(address);
    const auto end = static_cast<std::uint32_t>(address + bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + at);
    lowest_ = any_ ? std::min(lowest_, at) : at;
    highestEnd_ = any_ ? std::max(highestEnd_, end) : end;
    any_ = true;
    return true;
}

void ImageWriter::Describe(sMemory& record) const noexcept {
    record.StartAddress = any_ ? lowest_ : 0;
    record.ByteCount = any_ ? highestEnd_ - lowest_ : 0;
    record.Crc16 = Crc16Of(ConstImageSpan(buffer_).subspan(record.StartAddress, record.ByteCount));
}

HexLoadResult LoadRecordFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                             RecordParser& parser) {
    record.Crc16 = 0;
    ApplyEpromIndex(record, epromItemIndex);
    const FilePtr file = OpenInputFile(record.FileNameBuf());
    if (!file) {
        return {HEX_NOT_OPEN, 0};
    }

    HexLoadResult result;
    ImageWriter image(buffer);
    std::uint32_t lineNo = 0;
    std::string line;
    line.reserve(kMaxRecordLineChars);
    ByteReader input(file.get());
    for (HexLine got; (got = ReadHexLine(input, line)) != HEX_LINE_NONE;) {
        ++lineNo;
        bool blank = IsBlankHexLine(line);
        if (blank && got == HEX_LINE_CUT) {
            // Blanks up to the cut: blank only when nothing else follows them.
            // Otherwise the line starts with blanks, which no record does.
            blank = RestOfLineIsBlank(input);
            got = HEX_LINE_WHOLE;
        }
        // A cut record line is judged by its first kMaxRecordLineChars
        // characters: the rest of a bad line need not be read, the rest of a
        // good one is ignored text after the checksum, however long.
        const RecordStep step = blank ? RecordStep::Next : parser.TakeLine(line, image);
        if (step == RecordStep::Bad) {
            result = {HEX_BAD_RECORD, lineNo};
        } else if (step == RecordStep::PastEnd) {
            result.code = HEX_PAST_END;
        }
        if (step != RecordStep::Next) {
            break;
        }
        if (got == HEX_LINE_CUT) {
            SkipHexLineRest(input);
        }
    }

    image.Describe(record);
    if (result.code == HEX_NO_DATA && image.Any()) {
        result.code = record.ByteCount > record.EpromSize ? HEX_OVER_CAPACITY : HEX_OK;
    }
    return result;
}

} // namespace marbek
