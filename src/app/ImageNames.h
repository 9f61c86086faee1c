#pragma once

// The names an ELF file gives the addresses of the image it was loaded
// into: its sections that land in the EPROM (as `info` lists them) and its
// symbol table, for the map's tool tip and its "Go to" field.

#include "core/ElfSections.h"
#include "core/ElfSymbols.h"
#include "core/Memory.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marbek {

struct ImageNames {
    std::string fileName;             // the file's name as a line shows it ("rom.elf")
    std::vector<ElfSection> sections; // SectionsInEprom: at EPROM addresses
    ElfSymbolTable symbols;           // as the file has them: values are file addresses
    std::uint64_t base = 0;           // the file address at the EPROM's address 0
    std::uint32_t windowSize = 0;     // the EPROM addresses a load fills (LoadWindowFor)
};

// The sections of an open ELF file whose bytes lie wholly inside the
// EPROM window a load into record fills (LoadWindowFor), at EPROM addresses.
[[nodiscard]] std::vector<ElfSection> SectionsInEprom(const InputFile& file, const sMemory& record);

// The names of file, the ELF file at path (which names it in lines; null:
// it did not open), for an image that record describes
// after the file's load (its base address and EPROM type). Never null; a
// file that is no ELF file, or a stripped one, gives names without sections
// or symbols, and a fault that says why.
[[nodiscard]] std::shared_ptr<const ImageNames>
ReadImageNames(const std::filesystem::path& path, const InputFile* file, const sMemory& record);

// The section that holds an EPROM address; nullptr when none does.
[[nodiscard]] const ElfSection* SectionAt(const ImageNames& names, std::uint32_t address) noexcept;

// A section as `info` lists it: "Section .text 0x0000-0x1A3F (6720 bytes)",
// its name's control characters escaped.
[[nodiscard]] std::string SectionLine(const ElfSection& section);

// The EPROM address a symbol name stands for, or why it stands for none.
struct SymbolAddress {
    std::optional<std::uint32_t> address;
    bool found = false;  // the table has an addressable symbol of that name
    std::string problem; // when found without an address: why, as a phrase
};

// Looks name up among the addressable symbols (ElfSymbol::Addressable) of
// names: a global or weak one before a local one, else the first in the
// table. Its EPROM address is its value minus the base, when that lies in
// the window the load filled; a symbol elsewhere (RAM, another EPROM) has
// none, and a problem that says where it lies.
[[nodiscard]] SymbolAddress LookUpSymbol(const ImageNames& names, std::string_view name);

// Why names has no symbols, as a phrase ("rom.elf has no symbol table
// (stripped)"); empty when it has.
[[nodiscard]] std::string NoSymbolsText(const ImageNames& names);

} // namespace marbek
