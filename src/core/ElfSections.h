#pragma once

#include "InputFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace marbek {

// A section of a linked ELF file whose bytes the ELF reader loads.
struct ElfSection {
    std::string name;          // ".text"; control characters as the file has them
    std::uint64_t address = 0; // its load address: where the EPROM holds its first byte
    std::uint64_t size = 0;    // its bytes in the file
};

// The sections of the ELF file at path that occupy memory and have file
// bytes (SHF_ALLOC, not SHT_NOBITS, size above 0), all within the file and
// inside a loadable segment's file bytes, in the order of the section header table, each at
// the load address of its bytes (the segment's physical address plus the
// section's place in the segment), as LoadElfFile stores them. Empty for a
// file that does not open, is no ELF file, has no section header table or
// one that runs past the file's end: the sections are only a description,
// the load says what is wrong with a file.
[[nodiscard]] std::vector<ElfSection> ReadElfSections(const std::filesystem::path& path);
// The same for an open file (read from wherever it stands).
[[nodiscard]] std::vector<ElfSection> ReadElfSections(const InputFile& file);

} // namespace marbek
