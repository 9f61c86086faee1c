#include "ElfReader.h"

#include "InputFile.h"
#include "Utf8Path.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace marbek {
namespace {

constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint8_t kBigEndian = 2;
constexpr std::uint32_t kLoadableSegment = 1; // PT_LOAD
constexpr std::size_t kIdentBytes = 16;

// Where the fields this reader needs lie in the ELF header and in a program
// header of one class; the widths of the address-sized fields.
struct ElfShape {
    std::size_t headerBytes;
    std::size_t phoffAt;
    std::size_t phentsizeAt;
    std::size_t phnumAt;
    std::size_t programHeaderBytes; // the least a program header must hold
    std::size_t offsetAt;
    std::size_t paddrAt;
    std::size_t fileszAt;
    std::size_t word; // bytes of an address or offset
};

constexpr ElfShape kElf32{52, 28, 42, 44, 32, 4, 12, 16, 4};
constexpr ElfShape kElf64{64, 32, 54, 56, 56, 8, 24, 32, 8};

// The fields of a program header the load uses.
struct Segment {
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t paddr = 0;
    std::uint64_t filesz = 0;
};

// An open ELF file: its size, byte order and class, and reads at an offset.
class ElfInput {
  public:
    ElfInput(std::FILE* file, std::uint64_t size) noexcept : file_(file), size_(size) {}

    // Reads bytes.size() bytes at offset; false when they are not all there.
    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const noexcept {
        if (offset > size_ || bytes.size() > size_ - offset || offset > LONG_MAX ||
            std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
            return false;
        }
        return std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }

    // True when [offset, offset + count) lies inside the file.
    [[nodiscard]] bool Holds(std::uint64_t offset, std::uint64_t count) const noexcept {
        return offset <= size_ && count <= size_ - offset;
    }

  private:
    std::FILE* file_;
    std::uint64_t size_;
};

// An unsigned field of width bytes at `at`, in the file's byte order.
std::uint64_t Field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width,
                    bool bigEndian) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t byte = bigEndian ? at + i : at + width - 1 - i;
        value = value << 8 | bytes[byte];
    }
    return value;
}

// The program header table as the ELF header gives it.
struct ProgramTable {
    const ElfShape* shape = nullptr;
    bool bigEndian = false;
    std::uint64_t offset = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t count = 0;
};

// Reads and checks the ELF header; fault kind None when the table can be read.
LoadFault ReadElfHeader(const ElfInput& input, ProgramTable& table) {
    std::array<std::uint8_t, 64> header{};
    if (!input.ReadAt(0, std::span(header).first(sizeof kElfMagic)) ||
        !StartsWithElfMagic(header)) {
        return {LoadFaultKind::ElfNotElf};
    }
    if (!input.ReadAt(0, std::span(header).first(kIdentBytes))) {
        return {LoadFaultKind::ElfHeaderCut};
    }
    const std::uint8_t elfClass = header[4];
    const std::uint8_t order = header[5];
    if (elfClass != kClass32 && elfClass != kClass64) {
        return {LoadFaultKind::ElfClass, elfClass};
    }
    if (order != kLittleEndian && order != kBigEndian) {
        return {LoadFaultKind::ElfByteOrder, order};
    }
    table.shape = elfClass == kClass32 ? &kElf32 : &kElf64;
    table.bigEndian = order == kBigEndian;
    const ElfShape& shape = *table.shape;
    if (!input.ReadAt(0, std::span(header).first(shape.headerBytes))) {
        return {LoadFaultKind::ElfHeaderCut};
    }
    table.offset = Field(header, shape.phoffAt, shape.word, table.bigEndian);
    table.entrySize = Field(header, shape.phentsizeAt, 2, table.bigEndian);
    table.count = Field(header, shape.phnumAt, 2, table.bigEndian);
    if (table.count == 0) {
        return {};
    }
    if (table.entrySize < shape.programHeaderBytes) {
        return {LoadFaultKind::ElfProgramHeaderSize, table.entrySize, shape.programHeaderBytes};
    }
    if (!input.Holds(table.offset, table.entrySize * table.count)) {
        return {LoadFaultKind::ElfProgramHeadersCut};
    }
    return {};
}

// Program header index of the table into segment; false when it cannot be
// read (the table was checked to lie in the file, but the file may shrink).
bool ReadSegment(const ElfInput& input, const ProgramTable& table, std::uint64_t index,
                 Segment& segment) {
    const ElfShape& shape = *table.shape;
    std::array<std::uint8_t, 56> bytes{};
    const auto entry = std::span(bytes).first(shape.programHeaderBytes);
    if (!input.ReadAt(table.offset + index * table.entrySize, entry)) {
        return false;
    }
    segment.type = static_cast<std::uint32_t>(Field(entry, 0, 4, table.bigEndian));
    segment.offset = Field(entry, shape.offsetAt, shape.word, table.bigEndian);
    segment.paddr = Field(entry, shape.paddrAt, shape.word, table.bigEndian);
    segment.filesz = Field(entry, shape.fileszAt, shape.word, table.bigEndian);
    return true;
}

// Stores one loadable segment's file bytes at its physical address.
RecordStep StoreSegment(const ElfInput& input, const Segment& segment, std::uint64_t index,
                        ImageWriter& image, LoadFault& fault) {
    if (!input.Holds(segment.offset, segment.filesz)) {
        fault = {LoadFaultKind::ElfSegmentPastFile, index};
        return RecordStep::Bad;
    }
    // More than the image holds can never be stored, wherever it is placed.
    if (segment.filesz > kImageSize) {
        return RecordStep::PastEnd;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(segment.filesz));
    if (!input.ReadAt(segment.offset, bytes)) {
        fault = {LoadFaultKind::ElfSegmentPastFile, index};
        return RecordStep::Bad;
    }
    return image.Store(segment.paddr, bytes) ? RecordStep::Next : RecordStep::PastEnd;
}

// Reads the segments into image; sets the result's code, fault and ended.
void LoadSegments(const ElfInput& input, ImageWriter& image, RecordLoadResult& result) {
    ProgramTable table;
    result.fault = ReadElfHeader(input, table);
    if (result.fault.kind != LoadFaultKind::None) {
        result.code = RECORD_BAD_RECORD;
        return;
    }
    bool loadable = false;
    for (std::uint64_t index = 0; index < table.count; ++index) {
        Segment segment;
        if (!ReadSegment(input, table, index, segment)) {
            result.code = RECORD_BAD_RECORD;
            result.fault = {LoadFaultKind::ElfProgramHeadersCut};
            return;
        }
        if (segment.type != kLoadableSegment || segment.filesz == 0) {
            continue;
        }
        loadable = true;
        if (result.code == RECORD_PAST_END) {
            // Read on only for where the data lies (ImageWriter::FileSpan).
            image.NoteData(segment.paddr, segment.filesz);
            continue;
        }
        const RecordStep step = StoreSegment(input, segment, index, image, result.fault);
        if (step == RecordStep::Bad) {
            result.code = RECORD_BAD_RECORD;
            return;
        }
        if (step == RecordStep::PastEnd) {
            result.code = RECORD_PAST_END;
            image.NoteData(segment.paddr, segment.filesz);
        }
    }
    if (result.code == RECORD_PAST_END) {
        return;
    }
    result.ended = true;
    if (!loadable) {
        result.fault = {LoadFaultKind::ElfNoLoadableSegment};
    }
}

} // namespace

bool StartsWithElfMagic(std::span<const std::uint8_t> bytes) noexcept {
    return bytes.size() >= sizeof kElfMagic &&
           std::equal(std::begin(kElfMagic), std::end(kElfMagic), bytes.begin());
}

RecordLoadResult LoadElfFile(ImageSpan buffer, sMemory& record, int epromItemIndex) {
    BeginLoad(record, epromItemIndex);
    const FilePtr file = OpenInputFile(record.FileNameBuf());
    if (!file) {
        return {RECORD_NOT_OPEN, 0};
    }
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(PathFromUtf8(record.FileNameBuf()), error);
    RecordLoadResult result;
    ImageWriter image(buffer, LoadWindowFor(record));
    LoadSegments(ElfInput(file.get(), error ? 0 : size), image, result);
    FinishImageLoad(image, record, result);
    return result;
}

} // namespace marbek
