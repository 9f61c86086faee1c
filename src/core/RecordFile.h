#pragma once

// What the two text record readers (Intel HEX in HexReader.h, Motorola
// S-record in SrecReader.h) share: their result codes, the bounded line
// reader (RecordLineReader.h), hexadecimal digit pairs, and the load loop
// that reads a file line by line into an image and then describes what it
// stored.

#include "AddressRange.h"
#include "Digits.h"
#include "ImageAddressSet.h"
#include "InputFile.h"
#include "Memory.h"
#include "RecordLineReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marbek {

// Result codes of LoadHexFile, LoadSrecFile and LoadElfFile. Their numbers are
// the ones the memo shows after "result " (ResultNumber); nothing else
// depends on them.
enum class RecordResult : std::uint32_t {
    NoData = 0,       // the file opened, but no data record was read
    OverCapacity = 1, // data loaded; its span exceeds ImageCapacity (EpromSize x Lanes)
    PastEnd = 2,      // a record reaches past 0xFFFF; reading stopped there
    Ok = 3,           // data loaded; its span fits ImageCapacity
    NotOpen = 4,      // the file does not open (or is not a regular file)
    BadRecord = 6,    // a line before the end record does not parse
    OutsideBase = 7,  // with a base address: data lies below it or past the EPROM
                      // from there (OutsideFinding); the data inside is stored
};

// The number of code for the "result N" line.
[[nodiscard]] constexpr std::uint32_t ResultNumber(RecordResult code) noexcept {
    return static_cast<std::uint32_t>(code);
}

// Bytes that the file writes more than once with different values. The last
// value written stays (as objcopy and srec_cat keep it: a record appended to
// patch a byte is a real practice), but the user is told.
struct OverlapFinding {
    std::uint32_t bytes = 0;          // addresses written with differing values; 0: none
    std::uint32_t first = 0;          // the lowest of them
    std::vector<AddressRange> runs{}; // all of them as gap-free runs, in address order
};

// A base address that maps the file addresses [lowest, highestEnd) into an
// EPROM of capacity bytes (a power of two): lowest rounded down to a
// multiple of the capacity (where the CPU's address decoder puts a ROM) when
// that holds all of them, else lowest itself; empty when they span more.
[[nodiscard]] std::optional<std::uint64_t>
FittingBase(std::uint64_t lowest, std::uint64_t highestEnd, std::uint64_t capacity) noexcept;

// Written bytes above the EPROM's last address (ImageCapacity - 1). They load
// and are sent; how the box maps a smaller EPROM into its SRAM is not known,
// so the user is told rather than refused.
struct AboveEpromFinding {
    bool any = false;
    std::uint32_t first = 0; // lowest written address above the EPROM
    std::uint32_t last = 0;  // highest written address
    // A base address that puts every written byte into the EPROM
    // (FittingBase); empty when the data spans more than the EPROM.
    std::optional<std::uint32_t> fittingBase;
};

// A load that stopped at data past 0xFFFF (RecordResult::PastEnd): the file
// addresses of all the file's data, that of the records after the one that
// stopped reading included (read for this only; none of it is stored), and
// the base (FittingBase) that would map them to the EPROM.
struct PastEndFinding {
    bool any = false;
    std::uint64_t first = 0; // lowest file address of the data
    std::uint64_t last = 0;  // highest file address of the data
    std::optional<std::uint64_t> fittingBase;
};

// What is wrong with a file that a reader refused, for the line that tells
// the user. The numbers a kind uses are named beside it; the others are 0.
enum class LoadFaultKind : std::uint8_t {
    None,
    NotARecord,      // the line does not start like a record of the file's format
    LineCut,         // the line ends before the record's length field
    RecordType,      // a type the format does not have; stated: the type (Intel HEX: its
                     // value; S-record: the character after "S")
    NotHexadecimal,  // stated: the column (from 1) of the first character that is not
                     // a hexadecimal digit; actual: that character's byte
    Length,          // stated: the length field; expected: the bytes it asks for after
                     // itself; actual: the whole bytes the line holds there
    LengthForType,   // stated: the length field; expected: the one length of this type
    LengthBelowType, // stated: the length field; expected: the least length of this type
    Checksum,        // stated: the record's checksum; actual: what its bytes give
    TextAfterRecord, // other text than blanks after the checksum
    RecordCount,     // stated: the count record's number; actual: data records read
    DataAfterEnd,    // a data record after the end record
    RecordAfterEnd,  // a record after the data record without bytes that ended the file
    // ELF files
    ElfNotElf,            // no ELF magic at the start
    ElfHeaderCut,         // the file ends inside the ELF header
    ElfClass,             // stated: the class byte (neither 32- nor 64-bit)
    ElfByteOrder,         // stated: the byte order byte (neither little nor big)
    ElfProgramHeaderSize, // stated: e_phentsize; expected: the least it can be
    ElfProgramHeadersCut, // the program header table runs past the end of the file
    ElfSegmentPastFile,   // stated: the segment's index (from 0); its file bytes run
                          // past the end of the file
    ElfNoLoadableSegment, // no loadable segment holds file bytes (an object file)
};

struct LoadFault {
    LoadFaultKind kind = LoadFaultKind::None;
    std::uint64_t stated = 0;
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
};

// With a base address: the file's bytes that fell outside [base, base +
// capacity). None of them is stored.
struct OutsideFinding {
    bool any = false;
    std::uint64_t first = 0; // lowest file address outside
    std::uint64_t last = 0;  // highest file address outside
};

// The file addresses a load may fill: [base, base + size). No base: the
// file's addresses are the image's.
struct LoadWindow {
    std::optional<std::uint32_t> base;
    std::uint32_t size = 0; // ImageCapacity, or the whole image with no EPROM type
};

// The window of a load into record: its BaseAddress and ImageCapacity.
[[nodiscard]] LoadWindow LoadWindowFor(const sMemory& record) noexcept;

// How a record file load ended: the result code and, for RecordResult::BadRecord, the
// number of the offending line counted from 1 and what is wrong with it;
// whether the file's end record was read; what the load found worth a warning.
struct RecordLoadResult {
    RecordResult code = RecordResult::NoData;
    std::uint32_t badLine = 0;
    LoadFault
        fault{}; // RecordResult::BadRecord: why; RecordResult::NoData: why, where a reader knows
    bool ended = false;   // the end record (HEX: or a data record without bytes) was read
    bool counted = false; // no end record, but no data after a count record that matched
                          // (RecordParser::DataCounted): nothing of the data is missing
    OverlapFinding overlap{};
    AboveEpromFinding aboveEprom{};
    OutsideFinding outside{};
    PastEndFinding pastEnd{};
};

// True for text that may follow a record's checksum: nothing but blanks,
// tabs, carriage returns and the Ctrl-Z end-of-file byte of old systems.
// Anything else there makes the record bad: a second record joined onto the
// line would otherwise be dropped without a word.
[[nodiscard]] bool IsRecordTrailer(std::string_view text) noexcept;

// True for a line that holds no record: nothing but record trailer characters.
[[nodiscard]] bool IsBlankRecordLine(std::string_view line) noexcept;

// The byte written as two hexadecimal digits at pos, or -1 when either is not
// a digit. The caller has checked that both characters exist.
[[nodiscard]] inline int HexByteAt(std::string_view line, std::size_t pos) noexcept {
    const int high = kHexDigitValue[static_cast<unsigned char>(line[pos])];
    const int low = kHexDigitValue[static_cast<unsigned char>(line[pos + 1])];
    return (high | low) < 0 ? -1 : high * 16 + low;
}

// Decodes out.size() bytes written as pairs of hexadecimal digits (either
// case) at the start of digits into out and adds their values to sum. False
// when a character there is not a hexadecimal digit; out and sum then hold no
// meaning. The caller has checked that digits holds 2 * out.size() characters.
// Made for whole records: no branch a byte; on x86-64 16 digits at a time
// with SSE2, elsewhere eight at a time with word operations.
[[nodiscard]] bool DecodeHexBytes(std::string_view digits, std::span<std::uint8_t> out,
                                  unsigned& sum) noexcept;

// DecodeHexBytes without vector instructions: what it runs where the
// processor has none it may count on (WebAssembly, other CPUs than x86-64),
// kept callable everywhere so that both give the same on every input.
[[nodiscard]] bool DecodeHexBytesPortable(std::string_view digits, std::span<std::uint8_t> out,
                                          unsigned& sum) noexcept;

// The fault of the first character of line[from, to) that is not a
// hexadecimal digit (NotHexadecimal); kind None when all are digits. to may
// lie past the line's end.
[[nodiscard]] LoadFault NonHexadecimalFault(std::string_view line, std::size_t from,
                                            std::size_t to) noexcept;

// The fault of a record whose length field at lengthAt asks for needed bytes
// after itself: NotHexadecimal for the first character among those bytes
// that is not a digit, else Length when the line holds fewer; kind None when
// the bytes are all there.
[[nodiscard]] LoadFault LengthFault(std::string_view line, std::size_t lengthAt,
                                    std::uint64_t needed) noexcept;

// The image a load writes, the span of what it has written so far, and
// which bytes it wrote (to find bytes written twice with different values).
// Every reader of a file with addresses stores through one, so that a base
// address applies to each of them alike.
class ImageWriter {
  public:
    explicit ImageWriter(ImageSpan buffer, LoadWindow window = {}) noexcept
        : buffer_(buffer), window_(window) {}

    // Stores bytes at the file's address (any 64-bit address). Without a
    // base: false, storing nothing, when they reach past the end of the image
    // (address + size > 65536). With one: the bytes inside the window land at
    // address - base, those outside it are not stored but noted (Outside);
    // always true.
    [[nodiscard]] bool Store(std::uint64_t address, std::span<const std::uint8_t> bytes) noexcept {
        // Inline for the bytes of a record inside the image of a load
        // without a window: a large file stores hundreds of thousands.
        if (window_.base || !storing_ || address >= kImageSize ||
            bytes.size() > kImageSize - address) {
            return StoreElsewhere(address, bytes);
        }
        NoteData(address, bytes.size());
        StoreInImage(static_cast<std::uint32_t>(address), bytes);
        return true;
    }

    // The bytes this load wrote with differing values.
    [[nodiscard]] OverlapFinding Overlap() const;

    // The written bytes at or above capacity; none when capacity is 0 (no type).
    [[nodiscard]] AboveEpromFinding AboveEprom(std::uint32_t capacity) const noexcept;

    // The bytes the window left out.
    [[nodiscard]] OutsideFinding Outside() const noexcept { return outside_; }

    // From now on Store stores nothing and only notes the file addresses it
    // is given (NoteData; always true): what a load reads after data past the
    // image's end, to tell where the whole file's data lies.
    void StopStoring() noexcept { storing_ = false; }

    // Notes size bytes at a file address for FileSpan without storing them;
    // Store notes what it is given itself.
    void NoteData(std::uint64_t address, std::uint64_t size) noexcept {
        const std::uint64_t end = address + std::min(size, UINT64_MAX - address);
        if (address >= end) {
            return;
        }
        fileLowest_ = fileAny_ ? std::min(fileLowest_, address) : address;
        fileHighestEnd_ = fileAny_ ? std::max(fileHighestEnd_, end) : end;
        fileAny_ = true;
    }

    // The file addresses of every byte given to Store or NoteData, and the
    // base that maps them into a window of size bytes; none before the first.
    [[nodiscard]] PastEndFinding FileSpan(std::uint32_t size) const noexcept;

    // Sets StartAddress (lowest address written), ByteCount (the span up to
    // the highest end address) and Crc16 (of the buffer over that span); all
    // 0 when nothing was stored.
    void Describe(sMemory& record) const noexcept;

    [[nodiscard]] bool Any() const noexcept { return any_; }

    // True when TakeStoresOf may add another writer's stores to this one's:
    // it has no window and still stores.
    [[nodiscard]] bool TakesStores() const noexcept { return !window_.base && storing_; }

    // Makes this writer (TakesStores) as if the stores that later made,
    // without a window, had been made through it after its own: their bytes
    // written over its own, a byte that either wrote with differing values
    // or that they write other than it held conflicting, the spans joined.
    // What a load that read parts of a file apart (RecordChunks.h) does to
    // put them together in the file's order.
    void TakeStoresOf(const ImageWriter& later) noexcept;

  private:
    // Store where the inline path does not: with a window, past the image's
    // end, or after StopStoring.
    [[nodiscard]] bool StoreElsewhere(std::uint64_t address,
                                      std::span<const std::uint8_t> bytes) noexcept;

    // Stores bytes at at (inside the image). A file that writes the same
    // image over and over (or a part of it twice) is common: bytes written
    // before with the same values are compared a word at a time, and only
    // a run written before with other values goes byte by byte
    // (StoreOverWritten).
    void StoreInImage(std::uint32_t at, std::span<const std::uint8_t> bytes) noexcept {
        if (bytes.empty()) {
            return;
        }
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const ImageAddressSet::Share before = written_.ShareOf(at, size);
        if (before == ImageAddressSet::Share::None) {
            std::memcpy(buffer_.data() + at, bytes.data(), size);
            written_.InsertAll(at, size);
        } else if (before == ImageAddressSet::Share::Some ||
                   !SameBytes(bytes, buffer_.subspan(at, size))) {
            StoreOverWritten(at, bytes);
        }
        lowest_ = any_ ? std::min(lowest_, at) : at;
        highestEnd_ = any_ ? std::max(highestEnd_, at + size) : at + size;
        any_ = true;
    }

    // The bytes of StoreInImage byte by byte, noting those written before
    // with another value as conflicting.
    void StoreOverWritten(std::uint32_t at, std::span<const std::uint8_t> bytes) noexcept;

    // True when a and b (of one size) hold the same bytes. A record's data
    // is a few words: compared here a word at a time, where a call of
    // memcmp costs more to start than the compare.
    static bool SameBytes(std::span<const std::uint8_t> a,
                          std::span<const std::uint8_t> b) noexcept {
        std::size_t i = 0;
        for (; i + 8 <= a.size(); i += 8) {
            std::uint64_t left = 0;
            std::uint64_t right = 0;
            std::memcpy(&left, a.data() + i, sizeof left);
            std::memcpy(&right, b.data() + i, sizeof right);
            if (left != right) {
                return false;
            }
        }
        for (; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    void NoteOutside(std::uint64_t first, std::uint64_t end) noexcept;

    // TakeStoresOf for the 64 addresses of one word of the written set.
    void TakeWordOf(const ImageWriter& later, std::size_t word) noexcept;

    ImageSpan buffer_;
    LoadWindow window_;
    OutsideFinding outside_{};
    bool storing_ = true;
    bool fileAny_ = false;
    std::uint64_t fileLowest_ = 0;
    std::uint64_t fileHighestEnd_ = 0;
    bool any_ = false;
    std::uint32_t lowest_ = 0;
    std::uint32_t highestEnd_ = 0;
    ImageAddressSet written_{};
    ImageAddressSet conflicting_{};
};

// What a record parser made of one line that is not blank.
enum class RecordStep {
    Next,    // taken; read on
    End,     // a well-formed end of the file; stop reading
    SoftEnd, // ends the file, but only junk may follow it: a later line that
             // starts like a record (StartsRecord) is RecordResult::BadRecord
             // (End: a later data record is)
    Bad,     // not a well-formed record: RecordResult::BadRecord
    PastEnd, // data past the image's end, nothing of it stored: RecordResult::PastEnd
};

// One file format's rules for a line. An object serves one load: it may keep
// state from line to line (a base address).
class RecordParser {
  public:
    virtual ~RecordParser() = default;

    // Parses line (without its terminator; at most kMaxRecordLineChars
    // characters: text after the checksum may be cut) and stores its data.
    // Bad sets fault to what is wrong with the line.
    [[nodiscard]] virtual RecordStep TakeLine(std::string_view line, ImageWriter& image,
                                              LoadFault& fault) = 0;

    // True for a line that starts like a record of this format.
    [[nodiscard]] virtual bool StartsRecord(std::string_view line) const noexcept = 0;

    // True for a line whose type and length make it a data record with at
    // least one data byte, whether or not the rest of it is well-formed.
    [[nodiscard]] virtual bool StartsDataRecord(std::string_view line) const noexcept = 0;

    // True when no data record came after a record that counted all the
    // data records before it (an S-record count record): a file cut after
    // it lost no data. A format without such a record: false.
    [[nodiscard]] virtual bool DataCounted() const noexcept { return false; }

    // Takes the plain records at the start of text (what the line reader
    // holds unread): whole lines with their terminator, each a well-formed
    // record for which TakeLine would store its data and give Next. Stops
    // before the first line it cannot vouch for, which TakeLine then judges
    // as ever; returns the characters taken and adds the lines to lineNo. A
    // file of many records so costs one call for a bufferful of lines rather
    // than several a line. The default takes none.
    [[nodiscard]] virtual std::size_t
    TakePlainRecords(std::string_view /*text*/, ImageWriter& /*image*/, std::uint32_t& /*lineNo*/) {
        return 0;
    }

    // A parser of this format in the state a load starts in, for a thread
    // that takes the plain records of a later part of the file
    // (RecordChunks.h); none for a format without TakePlainRecords.
    [[nodiscard]] virtual std::unique_ptr<RecordParser> Fresh() const { return nullptr; }

    // True while this parser takes plain records as Fresh's parser takes
    // them: no earlier line changed how it stores them (a base address).
    [[nodiscard]] virtual bool TakesAsFresh() const noexcept { return false; }
};

// The start of every load: Crc16 0 and the EPROM fields from epromItemIndex.
void BeginLoad(sMemory& record, int epromItemIndex) noexcept;

// The end of every load through an ImageWriter: describes what it stored
// in record (ImageWriter::Describe) and fills result's findings; a load
// that stopped for no fault (code RecordResult::NoData) then gets RecordResult::OutsideBase
// when the window left data out, else RecordResult::NoData when nothing was stored,
// else RecordResult::OverCapacity or RecordResult::Ok by comparing ByteCount with ImageCapacity.
// RecordResult::PastEnd gets the file's data span (PastEndFinding).
void FinishImageLoad(const ImageWriter& image, sMemory& record, RecordLoadResult& result) noexcept;

// The load both record readers run on input, the file named by record.FileNameBuf().
//
// Sets Crc16 to 0 and the EPROM fields from epromItemIndex first; the file's
// addresses go through record's LoadWindowFor. Then gives
// each line that is not blank to parser, counting lines from 1, until the
// parser stops reading, end of file, a bad line or data past the end. After
// data past the end the rest of the file is still read, storing nothing, up to
// its end record, end of file or a bad line, for the span of its data
// (PastEndFinding); the code stays RecordResult::PastEnd. A line
// longer than kMaxRecordLineChars is bad unless its rest is record trailer
// text. After an End the rest of the file is read for a data record
// (StartsDataRecord): the first is RecordResult::BadRecord (DataAfterEnd), since its
// data would be dropped unseen (two files joined with cat); other lines there
// are ignored. After a SoftEnd the first line that starts like a record at
// all is RecordResult::BadRecord (RecordAfterEnd).
//
// FinishImageLoad then ends it.
[[nodiscard]] RecordLoadResult LoadRecordFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                              RecordParser& parser, InputFile& input);

// How a large file is read in parts (RecordChunks.h): into how many, and by
// how many threads beside the load's own; one part reads the file in one.
struct ChunkPlan {
    unsigned parts = 1;
    unsigned threads = 0;
};

// LoadRecordFile with the file read in plan's parts: the outcome is the same
// for every plan. What the tests compare; a load takes ChunkPlanFor's.
[[nodiscard]] RecordLoadResult LoadRecordFile(ImageSpan buffer, sMemory& record, int epromItemIndex,
                                              RecordParser& parser, InputFile& input,
                                              ChunkPlan plan);

// A reader of an open file with addresses (LoadHexFile, LoadSrecFile, LoadElfFile).
using RecordFileReader = RecordLoadResult (*)(ImageSpan, sMemory&, int, InputFile&);

// The load of a file that did not open: BeginLoad, and RecordResult::NotOpen;
// every other field and the buffer unchanged.
[[nodiscard]] RecordLoadResult NotOpenedLoad(sMemory& record, int epromItemIndex) noexcept;

// Opens the file named by record.FileNameBuf() (OpenInputFile) and runs
// reader on it; NotOpenedLoad when it does not open.
[[nodiscard]] RecordLoadResult LoadNamedRecordFile(RecordFileReader reader, ImageSpan buffer,
                                                   sMemory& record, int epromItemIndex);

} // namespace marbek
