#include "RecordFile.h"

#include "Crc16.h"
#include "EpromTypes.h"
#include "InputFile.h"
#include "RecordChunks.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h> // SSE2, which every x86-64 processor has
#endif

namespace marbek {

bool IsRecordTrailer(std::string_view text) noexcept {
    // Asked of every line of a file: a plain loop stops at a record's first
    // character, where find_first_not_of searches the set for it.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\x1A'; });
}

bool IsBlankRecordLine(std::string_view line) noexcept {
    return IsRecordTrailer(line);
}

namespace {

constexpr std::uint64_t EveryByte(std::uint8_t value) noexcept {
    return 0x0101010101010101ULL * value;
}

// Eight characters as a word, the first in the lowest byte.
std::uint64_t EightChars(const char* text) noexcept {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, text, sizeof word);
    } else {
        for (int i = 7; i >= 0; --i) {
            word = word << 8 | static_cast<unsigned char>(text[i]);
        }
    }
    return word;
}

// Eight hexadecimal digits in a word (EightChars) as four bytes, the first
// in the lowest byte; false when a character is not a digit. All eight are
// checked and turned at once with word operations: each byte b below 0x80
// plus 0x80 - n has its top bit set exactly when b >= n, without a carry
// into the next byte.
bool DecodeEightDigits(std::uint64_t word, std::uint32_t& bytes, unsigned& sum) noexcept {
    const std::uint64_t top = EveryByte(0x80);
    const std::uint64_t ascii = word & ~top;
    const std::uint64_t lower = ascii | EveryByte(0x20); // 'A'-'F' as 'a'-'f'
    const std::uint64_t digit =
        (ascii + EveryByte(0x80 - '0')) & ~(ascii + EveryByte(0x80 - '9' - 1));
    const std::uint64_t letter =
        (lower + EveryByte(0x80 - 'a')) & ~(lower + EveryByte(0x80 - 'f' - 1));
    if (((digit | letter) & top) != top || (word & top) != 0) {
        return false;
    }
    // '0'-'9' are 0x30-0x39, 'A'-'F' and 'a'-'f' 0x41-0x46 and 0x61-0x66.
    const std::uint64_t nibbles = (word & EveryByte(0x0F)) + ((letter & top) >> 7) * 9;
    // Each 16-bit lane: its first digit times 16 plus its second.
    const std::uint64_t pairs = ((nibbles << 4) | (nibbles >> 8)) & 0x00FF00FF00FF00FFULL;
    sum += static_cast<unsigned>((pairs * 0x0001000100010001ULL) >> 48);
    const std::uint64_t halves = (pairs | (pairs >> 8)) & 0x0000FFFF0000FFFFULL;
    bytes = static_cast<std::uint32_t>(halves | (halves >> 16));
    return true;
}

// Decodes the last pairs of a run that DecodeHexBytes has not taken a
// vector at a time: four bytes a word, then a pair at a time.
bool DecodeWordsAndPairs(std::string_view digits, std::span<std::uint8_t> out, std::size_t i,
                         unsigned& sum) noexcept {
    const char* text = digits.data();
    for (; i + 4 <= out.size(); i += 4) {
        std::uint32_t bytes = 0;
        if (!DecodeEightDigits(EightChars(text + 2 * i), bytes, sum)) {
            return false;
        }
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out.data() + i, &bytes, sizeof bytes);
        } else {
            for (std::size_t k = 0; k < 4; ++k) {
                out[i + k] = static_cast<std::uint8_t>(bytes >> (8 * k));
            }
        }
    }
    for (; i < out.size(); ++i) {
        const int byte = HexByteAt(digits, 2 * i);
        if (byte < 0) {
            return false;
        }
        out[i] = static_cast<std::uint8_t>(byte);
        sum += static_cast<unsigned>(byte);
    }
    return true;
}

#if defined(__SSE2__)

// Sixteen hexadecimal digits at text as eight 16-bit lanes, each the byte
// that its pair of digits writes; false when a character is not a digit.
bool DecodeSixteenDigits(const char* text, __m128i& lanes) noexcept {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Each character's value as a digit (0-9) and as a letter (0-5 for
    // 'A'-'F' and 'a'-'f'), both wrapping below. Adding with saturation sets
    // the top bit of each exactly where it is out of range: a character is
    // neither when both have it.
    const __m128i asDigit = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
    const __m128i asLetter =
        _mm_sub_epi8(_mm_or_si128(chars, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i neither = _mm_and_si128(_mm_adds_epu8(asDigit, _mm_set1_epi8(0x80 - 10)),
                                          _mm_adds_epu8(asLetter, _mm_set1_epi8(0x80 - 6)));
    if (_mm_movemask_epi8(neither) != 0) {
        return false;
    }
    // The character's value is the smaller of its digit value and its
    // letter value plus 10: a digit's letter value is at least 0xCF, a
    // letter's digit value at least 0x11.
    const __m128i nibbles = _mm_min_epu8(asDigit, _mm_adds_epu8(asLetter, _mm_set1_epi8(10)));
    // Each lane holds its first digit in its low byte: that one times 16
    // plus the second, the bits shifted out of the low byte masked off.
    lanes = _mm_and_si128(_mm_or_si128(_mm_slli_epi16(nibbles, 4), _mm_srli_epi16(nibbles, 8)),
                          _mm_set1_epi16(0x00FF));
    return true;
}

// Loaded from 8 + k, the low eight bytes keep the last k of eight.
constexpr std::array<std::uint8_t, 32> kLastBytesMask = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The sum of the 16 bytes of a vector (two sums of eight).
unsigned SumOfBytes(__m128i bytes) noexcept {
    const __m128i halves = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return static_cast<unsigned>(_mm_cvtsi128_si32(halves) +
                                 _mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}

// The bytes of a record 16 and then eight at a time: a record of 16 or 32
// data bytes costs a few instructions for each 16 characters.
bool DecodeVectors(std::string_view digits, std::span<std::uint8_t> out, unsigned& sum) noexcept {
    const char* text = digits.data();
    std::size_t i = 0;
    __m128i low;
    __m128i high;
    for (; i + 16 <= out.size(); i += 16) {
        if (!DecodeSixteenDigits(text + 2 * i, low) ||
            !DecodeSixteenDigits(text + 2 * i + 16, high)) {
            return false;
        }
        const __m128i bytes = _mm_packus_epi16(low, high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i), bytes);
        sum += SumOfBytes(bytes);
    }
    if (i + 8 <= out.size()) {
        if (!DecodeSixteenDigits(text + 2 * i, low)) {
            return false;
        }
        const __m128i bytes = _mm_packus_epi16(low, _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + i), bytes);
        sum += SumOfBytes(bytes);
        i += 8;
    }
    if (i == out.size() || out.size() < 8) {
        return DecodeWordsAndPairs(digits, out, i, sum);
    }
    // The last one to seven bytes: the last eight bytes decoded again, those
    // decoded before written over with the same values and left out of the
    // sum.
    const std::size_t last = out.size() - 8;
    if (!DecodeSixteenDigits(text + 2 * last, low)) {
        return false;
    }
    const __m128i bytes = _mm_packus_epi16(low, _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out.data() + last), bytes);
    const __m128i fresh = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(kLastBytesMask.data() + 8 + (out.size() - i)));
    sum += SumOfBytes(_mm_and_si128(bytes, fresh));
    return true;
}

#endif

} // namespace

bool DecodeHexBytes(std::string_view digits, std::span<std::uint8_t> out, unsigned& sum) noexcept {
#if defined(__SSE2__)
    return DecodeVectors(digits, out, sum);
#else
    return DecodeWordsAndPairs(digits, out, 0, sum);
#endif
}

bool DecodeHexBytesPortable(std::string_view digits, std::span<std::uint8_t> out,
                            unsigned& sum) noexcept {
    return DecodeWordsAndPairs(digits, out, 0, sum);
}

LoadFault NonHexadecimalFault(std::string_view line, std::size_t from, std::size_t to) noexcept {
    // The clamp lets callers pass the end a record claims to have, even when the line is shorter.
    for (std::size_t i = from; i < std::min(to, line.size()); ++i) {
        if (kHexDigitValue[static_cast<unsigned char>(line[i])] < 0) {
            return {LoadFaultKind::NotHexadecimal, i + 1, 0, static_cast<unsigned char>(line[i])};
        }
    }
    return {};
}

// Bad digits are reported before a short line. The two length digits must already be known to be
// valid, since a -1 from HexByteAt would become a huge stated length.
LoadFault LengthFault(std::string_view line, std::size_t lengthAt, std::uint64_t needed) noexcept {
    const std::size_t from = lengthAt + 2;
    const LoadFault notHex = NonHexadecimalFault(line, from, from + 2 * needed);
    if (notHex.kind != LoadFaultKind::None) {
        return notHex;
    }
    // A lone last digit is no whole byte: with lengthAt 1, from is 3, and a line of 10 characters
    // holds 7 / 2 = 3 bytes.
    const std::uint64_t held = line.size() > from ? (line.size() - from) / 2 : 0;
    if (held < needed) {
        return {LoadFaultKind::Length, static_cast<std::uint64_t>(HexByteAt(line, lengthAt)),
                needed, held};
    }
    return {};
}

namespace {

// Reads the rest of a line that RecordLineReader::Read cut: true when it is record
// trailer text to its end (the line has then been read to its end), false at
// its first other character (reading stops there).
bool RestOfLineIsTrailer(RecordLineReader& input) {
    std::string_view rest;
    RecordLine got = RECORD_LINE_CUT;
    while (got == RECORD_LINE_CUT) {
        got = input.Read(rest);
        if (!IsRecordTrailer(rest)) {
            return false;
        }
    }
    return true;
}

// After the end of a file: the number of the first later line that starts
// (StartsDataRecord or StartsRecord as dataOnly says), or 0 when none does.
// lineNo is the line that ended the file.
std::uint32_t RecordAfterEnd(RecordLineReader& input, const RecordParser& parser, bool dataOnly,
                             std::uint32_t lineNo, RecordLine got) {
    if (got == RECORD_LINE_CUT) {
        input.SkipRest();
    }
    std::string_view line;
    while ((got = input.Read(line)) != RECORD_LINE_NONE) {
        ++lineNo;
        if (dataOnly ? parser.StartsDataRecord(line) : parser.StartsRecord(line)) {
            return lineNo;
        }
        if (got == RECORD_LINE_CUT) {
            input.SkipRest();
        }
    }
    return 0;
}

// After data past the image's end: reads the rest of the file into image,
// which stores nothing from now on and only notes where the data lies, up to
// whatever ends the file's data (an end record, a bad line, end of file).
// got is what Read gave for the line that reached past the end.
void ReadDataSpan(RecordLineReader& input, RecordParser& parser, ImageWriter& image,
                  RecordLine got) {
    image.StopStoring();
    std::string_view line;
    LoadFault ignored; // the load has failed already: a bad line here only ends the span
    do {
        if (got == RECORD_LINE_CUT) {
            input.SkipRest();
        }
        got = input.Read(line);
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
    // Without an EPROM type the capacity is 0, which would make a window that accepts nothing, so
    // the whole image stands in.
    return {record.BaseAddress, capacity == 0 ? static_cast<std::uint32_t>(kImageSize) : capacity};
}

bool ImageWriter::StoreElsewhere(std::uint64_t address,
                                 std::span<const std::uint8_t> bytes) noexcept {
    // Bytes that would run past 2^64 are outside any window: the end is
    // capped so that it cannot wrap (an ELF address may be near 2^64).
    const std::uint64_t end = address + std::min<std::uint64_t>(bytes.size(), UINT64_MAX - address);
    NoteData(address, bytes.size());
    if (!storing_) {
        return true;
    }
    if (!window_.base) {
        // Store stored every record inside the image: what comes here lies
        // past its end, or is an empty record at the end itself.
        return end <= kImageSize;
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
    // Only the outermost addresses are kept, so the range may also span addresses that were inside
    // the window or not in the file. last is inclusive, hence end - 1.
    outside_.first = outside_.any ? std::min(outside_.first, first) : first;
    outside_.last = outside_.any ? std::max(outside_.last, end - 1) : end - 1;
    outside_.any = true;
}

void ImageWriter::StoreOverWritten(std::uint32_t at, std::span<const std::uint8_t> bytes) noexcept {
    for (std::uint32_t a = at; a < at + bytes.size(); ++a) {
        const std::uint8_t byte = bytes[a - at];
        if (written_.Contains(a) && buffer_[a] != byte) {
            conflicting_.Insert(a);
        }
        written_.Insert(a);
        buffer_[a] = byte;
    }
}

void ImageWriter::TakeWordOf(const ImageWriter& later, std::size_t word) noexcept {
    constexpr std::uint32_t kWordBits = ImageAddressSet::kWordBits;
    const std::uint64_t theirs = later.written_.Word(word);
    const std::uint64_t both = written_.Word(word) & theirs;
    const std::size_t from = word * kWordBits;
    std::uint8_t* mine = buffer_.data() + from;
    const std::uint8_t* given = later.buffer_.data() + from;
    // A file that writes its image over and over rewrites whole words with
    // the same bytes: one compare of the word's 64 and nothing to copy; a
    // whole word only they wrote is one copy.
    if (both != 0 && std::memcmp(mine, given, kWordBits) == 0) {
        // the same 64 bytes: none changes, none conflicts
    } else if (both == 0 && theirs == ~std::uint64_t{0}) {
        std::memcpy(mine, given, kWordBits);
    } else {
        for (std::uint32_t bit = 0; bit < kWordBits; ++bit) {
            if ((theirs >> bit & 1U) == 0) {
                continue;
            }
            if ((both >> bit & 1U) != 0 && mine[bit] != given[bit]) {
                conflicting_.Insert(static_cast<std::uint32_t>(from + bit));
            }
            mine[bit] = given[bit];
        }
    }
    written_.AddToWord(word, theirs);
    conflicting_.AddToWord(word, later.conflicting_.Word(word));
}

void ImageWriter::TakeStoresOf(const ImageWriter& later) noexcept {
    for (std::size_t word = 0; word < ImageAddressSet::kWords; ++word) {
        if (later.written_.Word(word) != 0) {
            TakeWordOf(later, word);
        }
    }
    if (later.any_) {
        lowest_ = any_ ? std::min(lowest_, later.lowest_) : later.lowest_;
        highestEnd_ = any_ ? std::max(highestEnd_, later.highestEnd_) : later.highestEnd_;
        any_ = true;
    }
    if (later.fileAny_) {
        NoteData(later.fileLowest_, later.fileHighestEnd_ - later.fileLowest_);
    }
}

OverlapFinding ImageWriter::Overlap() const {
    OverlapFinding found;
    found.bytes = static_cast<std::uint32_t>(conflicting_.Size());
    if (found.bytes == 0) {
        return found;
    }
    for (std::uint32_t a = 0; a < kImageSize; ++a) {
        if (!conflicting_.Contains(a)) {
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
    while (!written_.Contains(found.first)) {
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
    // Gaps between records are part of the span, so the buffer's existing bytes there count in the
    // CRC.
    record.Crc16 = Crc16Of(ConstImageSpan(buffer_).subspan(record.StartAddress, record.ByteCount));
}

void BeginLoad(sMemory& record, int epromItemIndex) noexcept {
    record.Crc16 = 0;
    ApplyEpromIndex(record, epromItemIndex);
}

RecordLoadResult NotOpenedLoad(sMemory& record, int epromItemIndex) noexcept {
    BeginLoad(record, epromItemIndex);
    return {RecordResult::NotOpen, 0};
}

RecordLoadResult LoadNamedRecordFile(RecordFileReader reader, ImageSpan buffer, sMemory& record,
                                     int epromItemIndex) {
    Result<InputFile> input = OpenInputFile(record.FilePath());
    if (!input) {
        return NotOpenedLoad(record, epromItemIndex);
    }
    return reader(buffer, record, epromItemIndex, *input);
}

namespace {

// The plain records from where lines has got to on, a bufferful at a time,
// and the parts read apart (chunks) that start where they end: the lines a
// load would otherwise hand to TakeLine one by one, taken in bulk.
void TakePlainLines(RecordLineReader& lines, RecordParser& parser, ImageWriter& image,
                    std::uint32_t& lineNo, RecordChunks& chunks) {
    do {
        const std::string_view unread = lines.Unread();
        const std::size_t before = chunks.Before(lines.Offset(), unread.size());
        lines.Consume(parser.TakePlainRecords(unread.substr(0, before), image, lineNo));
    } while (chunks.TakeAt(lines, parser, image, lineNo));
}

} // namespace

RecordLoadResult LoadRecordFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                RecordParser& parser, InputFile& input) {
    return LoadRecordFile(buffer, record, epromItemIndex, parser, input, ChunkPlanFor(input.size));
}

RecordLoadResult LoadRecordFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                RecordParser& parser, InputFile& input, ChunkPlan plan) {
    BeginLoad(record, epromItemIndex);

    RecordLoadResult result;
    ImageWriter image(buffer, LoadWindowFor(record));
    std::uint32_t lineNo = 0;
    std::string_view line;
    RecordLineReader lines(input.get());
    RecordChunks chunks(input, parser, plan);
    for (RecordLine got; (got = lines.Read(line)) != RECORD_LINE_NONE;) {
        ++lineNo;
        // A cut line is judged by its first kMaxRecordLineChars characters
        // (the rest of a bad record need not be read) and then by its rest,
        // which only trailer text may fill.
        RecordStep step =
            IsBlankRecordLine(line) ? RecordStep::Next : parser.TakeLine(line, image, result.fault);
        if (step != RecordStep::Bad && got == RECORD_LINE_CUT) {
            if (!RestOfLineIsTrailer(lines)) {
                step = RecordStep::Bad;
                result.fault = {LoadFaultKind::TextAfterRecord};
            }
            got = RECORD_LINE_WHOLE;
        }
        if (step == RecordStep::End || step == RecordStep::SoftEnd) {
            const bool dataOnly = step == RecordStep::End;
            if (const std::uint32_t later = RecordAfterEnd(lines, parser, dataOnly, lineNo, got)) {
                step = RecordStep::Bad;
                lineNo = later;
                result.fault = {dataOnly ? LoadFaultKind::DataAfterEnd
                                         : LoadFaultKind::RecordAfterEnd};
            }
        }
        if (step == RecordStep::Bad) {
            result.code = RecordResult::BadRecord;
            result.badLine = lineNo;
        } else if (step == RecordStep::PastEnd) {
            result.code = RecordResult::PastEnd;
            ReadDataSpan(lines, parser, image, got);
        }
        result.ended = step == RecordStep::End || step == RecordStep::SoftEnd;
        if (step != RecordStep::Next) {
            break;
        }
        TakePlainLines(lines, parser, image, lineNo, chunks);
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
    if (result.code == RecordResult::PastEnd) {
        result.pastEnd = image.FileSpan(LoadWindowFor(record).size);
    }
    if (result.code != RecordResult::NoData) {
        return;
    }
    if (result.outside.any) {
        result.code = RecordResult::OutsideBase;
    } else if (image.Any()) {
        result.code = record.ByteCount > ImageCapacity(record) ? RecordResult::OverCapacity
                                                               : RecordResult::Ok;
    }
}

} // namespace marbek
