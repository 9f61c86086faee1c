#pragma once

// What the ELF reader (ElfReader.h) and the section list (ElfSections.h)
// share: the layout of the headers of either class, reads at an offset of an
// open file, and the ELF header's tables. Our own parser: no system header.

#include "InputFile.h"
#include "RecordFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace marbek {

inline constexpr std::uint32_t kLoadableSegment = 1; // PT_LOAD

// Where the fields the readers need lie in the ELF header, a program header
// and a section header of one class; the widths of the address-sized fields.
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
    // The section header table (e_shoff, e_shentsize, e_shnum, e_shstrndx).
    std::size_t shoffAt;
    std::size_t shentsizeAt;
    std::size_t shnumAt;
    std::size_t shstrndxAt;
    std::size_t sectionHeaderBytes;
    std::size_t shFlagsAt;   // a word wide
    std::size_t shOffsetAt;  // a word wide
    std::size_t shSizeAt;    // a word wide
    std::size_t shLinkAt;    // 4 bytes
    std::size_t shEntsizeAt; // a word wide
    // A symbol table entry (Elf32_Sym, Elf64_Sym).
    std::size_t symbolBytes;
    std::size_t symValueAt; // a word wide
    std::size_t symSizeAt;  // a word wide
    std::size_t symInfoAt;  // 1 byte: binding and type
    std::size_t symShndxAt; // 2 bytes
};

// The fields of a program header the load uses.
struct Segment {
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t paddr = 0;
    std::uint64_t filesz = 0;
};

// An open ELF file: its size, and reads at an offset.
class ElfInput {
  public:
    ElfInput(std::FILE* file, std::uint64_t size) noexcept : file_(file), size_(size) {}
    explicit ElfInput(const InputFile& input) noexcept : ElfInput(input.get(), input.size) {}

    // Reads bytes.size() bytes at offset; false when they are not all there.
    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const noexcept;

    // True when [offset, offset + count) lies inside the file.
    [[nodiscard]] bool Holds(std::uint64_t offset, std::uint64_t count) const noexcept {
        return offset <= size_ && count <= size_ - offset;
    }

  private:
    std::FILE* file_;
    std::uint64_t size_;
};

// An unsigned field of width bytes at `at`, in the file's byte order.
[[nodiscard]] std::uint64_t ElfField(std::span<const std::uint8_t> bytes, std::size_t at,
                                     std::size_t width, bool bigEndian) noexcept;

// The tables as the ELF header gives them.
struct ProgramTable {
    const ElfShape* shape = nullptr;
    bool bigEndian = false;
    std::uint64_t offset = 0;
    std::uint64_t entrySize = 0;
    std::uint64_t count = 0;
    // The section header table, as stated (not checked).
    std::uint64_t sectionOffset = 0;
    std::uint64_t sectionEntrySize = 0;
    std::uint64_t sectionCount = 0;
    std::uint64_t sectionNames = 0; // the index of the section of section names
};

// The fields of a section header the readers use.
struct SectionHeader {
    std::uint32_t name = 0; // offset in the section of section names
    std::uint32_t type = 0;
    std::uint64_t flags = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0; // a symbol table's string table
    std::uint64_t entrySize = 0;
};

// Reads and checks the ELF header; fault kind None when the program header
// table can be read.
[[nodiscard]] LoadFault ReadElfHeader(const ElfInput& input, ProgramTable& table);

// Program header index of the table into segment; false when it cannot be
// read (the table was checked to lie in the file, but the file may shrink).
[[nodiscard]] bool ReadSegment(const ElfInput& input, const ProgramTable& table,
                               std::uint64_t index, Segment& segment);

// True when the header states a section header table of at least one entry,
// entries large enough, that lies wholly inside the file.
[[nodiscard]] bool HasSectionTable(const ElfInput& input, const ProgramTable& table) noexcept;

// Section header index of the table; empty when it cannot be read.
[[nodiscard]] std::optional<SectionHeader>
ReadSectionHeader(const ElfInput& input, const ProgramTable& table, std::uint64_t index);

} // namespace marbek
