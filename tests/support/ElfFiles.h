#pragma once

// ELF files for the reader tests: made by the machine's own linker from a
// binary blob, and built by hand for the cases no linker writes.
#include "support/TestFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marbek::test {

// One program header of a hand-made ELF file.
struct ElfSegment {
    std::uint32_t type = 1; // PT_LOAD
    std::uint64_t offset = 0;
    std::uint64_t paddr = 0;
    std::uint64_t filesz = 0;
    std::uint64_t memsz = 0;
    std::uint64_t vaddr = 0;
};

// A hand-made ELF file: the ELF header, the program headers right after it,
// and payload at kElfPayloadAt (segment offsets are file offsets).
struct ElfLayout {
    bool is64 = false;
    bool bigEndian = false;
    std::vector<ElfSegment> segments;
    Bytes payload;
    std::optional<std::uint16_t> phentsize; // default: the class's size
    std::optional<std::uint16_t> phnum;     // default: segments.size()
    std::optional<std::uint64_t> phoff;     // default: right after the ELF header
};

inline constexpr std::uint64_t kElfPayloadAt = 0x200;

[[nodiscard]] Bytes MakeElf(const ElfLayout& layout);

// Links payload into an executable ELF file at out with the machine's ld:
// its bytes loaded at lma (the physical address) and run at vma, followed
// by bss bytes of no file content. format is an objcopy/ld output format
// ("elf64-x86-64", "elf32-i386", "elf32-big", ...). Returns the tool's
// failure text, or an empty text.
[[nodiscard]] std::string LinkElf(const TempDir& dir, const Bytes& payload, std::uint32_t lma,
                                  std::uint32_t vma, std::uint32_t bss, const std::string& format,
                                  const std::string& out);

// A ROM program in C with a symbol of each kind a linked file has (global,
// weak and local functions, global and local data, assembler labels, a
// linker script's absolute symbol, names that are hexadecimal numbers: add,
// cafe), built by a real compiler and linker: `compiler` ("gcc",
// "m68k-linux-gnu-gcc") with flags ("-m32"). Its code starts at 0x8000 with
// reset_handler; .text and .rodata load and run there; .data (counter) runs
// at 0x0200 and loads after .rodata; stack_top is 0x7F00. Returns the tools'
// failure text, or an empty text.
[[nodiscard]] std::string CompileRomElf(const TempDir& dir, const std::string& compiler,
                                        const std::string& flags, const std::string& out);

} // namespace marbek::test
