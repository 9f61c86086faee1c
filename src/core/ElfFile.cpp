#include "ElfFile.h"

#include "ElfReader.h"

#include <array>
#include <climits>

namespace marbek {
namespace {

constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint8_t kBigEndian = 2;
constexpr std::size_t kIdentBytes = 16;

constexpr ElfShape kElf32{52, 28, 42, 44, 32, 4,  12, 16, 4, 32, 46, 48,
                          50, 40, 8,  16, 20, 24, 36, 16, 4, 8,  12, 14};
constexpr ElfShape kElf64{64, 32, 54, 56, 56, 8,  24, 32, 8, 40, 58, 60,
                          62, 64, 8,  24, 32, 40, 56, 24, 8, 16, 4,  6};

} // namespace

bool ElfInput::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const noexcept {
    if (offset > size_ || bytes.size() > size_ - offset || offset > LONG_MAX ||
        std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

std::uint64_t ElfField(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width,
                       bool bigEndian) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t byte = bigEndian ? at + i : at + width - 1 - i;
        value = value << 8 | bytes[byte];
    }
    return value;
}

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
    table.sectionOffset = ElfField(header, shape.shoffAt, shape.word, table.bigEndian);
    table.sectionEntrySize = ElfField(header, shape.shentsizeAt, 2, table.bigEndian);
    table.sectionCount = ElfField(header, shape.shnumAt, 2, table.bigEndian);
    table.sectionNames = ElfField(header, shape.shstrndxAt, 2, table.bigEndian);
    table.offset = ElfField(header, shape.phoffAt, shape.word, table.bigEndian);
    table.entrySize = ElfField(header, shape.phentsizeAt, 2, table.bigEndian);
    table.count = ElfField(header, shape.phnumAt, 2, table.bigEndian);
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

bool ReadSegment(const ElfInput& input, const ProgramTable& table, std::uint64_t index,
                 Segment& segment) {
    const ElfShape& shape = *table.shape;
    std::array<std::uint8_t, 56> bytes{};
    const auto entry = std::span(bytes).first(shape.programHeaderBytes);
    if (!input.ReadAt(table.offset + index * table.entrySize, entry)) {
        return false;
    }
    segment.type = static_cast<std::uint32_t>(ElfField(entry, 0, 4, table.bigEndian));
    segment.offset = ElfField(entry, shape.offsetAt, shape.word, table.bigEndian);
    segment.paddr = ElfField(entry, shape.paddrAt, shape.word, table.bigEndian);
    segment.filesz = ElfField(entry, shape.fileszAt, shape.word, table.bigEndian);
    return true;
}

bool HasSectionTable(const ElfInput& input, const ProgramTable& table) noexcept {
    // The count and entry size are 16-bit fields: their product cannot wrap.
    return table.sectionCount != 0 && table.sectionEntrySize >= table.shape->sectionHeaderBytes &&
           input.Holds(table.sectionOffset, table.sectionEntrySize * table.sectionCount);
}

std::optional<SectionHeader> ReadSectionHeader(const ElfInput& input, const ProgramTable& table,
                                               std::uint64_t index) {
    const ElfShape& shape = *table.shape;
    std::array<std::uint8_t, 64> bytes{};
    const auto entry = std::span(bytes).first(shape.sectionHeaderBytes);
    if (index >= table.sectionCount ||
        !input.ReadAt(table.sectionOffset + index * table.sectionEntrySize, entry)) {
        return std::nullopt;
    }
    SectionHeader header;
    header.name = static_cast<std::uint32_t>(ElfField(entry, 0, 4, table.bigEndian));
    header.type = static_cast<std::uint32_t>(ElfField(entry, 4, 4, table.bigEndian));
    header.flags = ElfField(entry, shape.shFlagsAt, shape.word, table.bigEndian);
    header.offset = ElfField(entry, shape.shOffsetAt, shape.word, table.bigEndian);
    header.size = ElfField(entry, shape.shSizeAt, shape.word, table.bigEndian);
    header.link = static_cast<std::uint32_t>(ElfField(entry, shape.shLinkAt, 4, table.bigEndian));
    header.entrySize = ElfField(entry, shape.shEntsizeAt, shape.word, table.bigEndian);
    return header;
}

} // namespace marbek
