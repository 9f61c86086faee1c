#pragma once

#include "InputFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace marbek {

// What a symbol names (STT_*).
enum class ElfSymbolKind { NoType, Object, Function, Section, File, Common, Tls, Other };

// Where a symbol is seen (STB_*): in its own file only, everywhere, or
// everywhere unless a global one of the same name is there.
enum class ElfSymbolBinding { Local, Global, Weak, Other };

// One entry of an ELF file's symbol table (.symtab).
struct ElfSymbol {
    std::string name;        // as the file has it (control characters too)
    std::uint64_t value = 0; // for a defined symbol of a linked file: its address
    std::uint64_t size = 0;
    ElfSymbolKind kind = ElfSymbolKind::NoType;
    ElfSymbolBinding binding = ElfSymbolBinding::Local;
    std::uint16_t section = 0; // st_shndx: 0 undefined, 0xFFF1 absolute, 0xFFF2 common

    // True when value is an address a name can be looked up for: a defined
    // symbol that is not common, not a file, section or thread-local one.
    [[nodiscard]] bool Addressable() const noexcept;
};

enum class ElfSymbolsFault {
    None,
    NotElf,        // the file does not open or is no ELF file
    NoSymbolTable, // no section table or no .symtab in it: a stripped file
    Malformed,     // the section table, the symbol table or its names run past the file,
                   // or do not fit each other
    TooLarge,      // more than kMaxElfSymbols entries (or 64 bytes an entry), a string
                   // table of more than kMaxElfStringTable bytes, or names of more than
                   // kMaxElfNameBytes together
};

inline constexpr std::uint64_t kMaxElfSymbols = 65536;
inline constexpr std::uint64_t kMaxElfNameBytes = 4 * 1024 * 1024;
inline constexpr std::uint64_t kMaxElfStringTable = 16 * 1024 * 1024;

struct ElfSymbolTable {
    ElfSymbolsFault fault = ElfSymbolsFault::NotElf;
    std::vector<ElfSymbol> symbols; // in the table's order, without its null entry 0; empty
                                    // unless fault is None
};

// The symbol table of the ELF file at path: the first section of type
// SHT_SYMTAB and the string table its sh_link names. A table is refused whole
// (Malformed, TooLarge) when its entries are smaller than the class's symbol,
// it or its string table runs past the file's end, sh_link names no string
// table, a name starts past the string table's end or has no NUL before it,
// or it is larger than the bounds above (string table at most
// kMaxElfStringTable bytes): no partial table, so that a name not found is
// not in the file. Reads at most the section table, the symbol table and its
// string table.
[[nodiscard]] ElfSymbolTable ReadElfSymbols(const std::filesystem::path& path);
// The same for an open file (read from wherever it stands).
[[nodiscard]] ElfSymbolTable ReadElfSymbols(const InputFile& file);

} // namespace marbek
