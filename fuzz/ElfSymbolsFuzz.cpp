// The ELF file's symbol table and section list on arbitrary files: the whole
// input is the file. Beyond "no crash, nothing read outside what was
// allocated" (the sanitizers), a table is either refused whole or within its
// bounds, and a section listed has bytes.
#include "FuzzCheck.h"
#include "MemFile.h"
#include "core/ElfSections.h"
#include "core/ElfSymbols.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static marbek::fuzz::MemFile file;
    file.Replace(data, size);
    const marbek::ElfSymbolTable table = marbek::ReadElfSymbols(file.Path());
    if (table.fault != marbek::ElfSymbolsFault::None) {
        FUZZ_CHECK(table.symbols.empty());
    }
    FUZZ_CHECK(table.symbols.size() < marbek::kMaxElfSymbols);
    std::uint64_t nameBytes = 0;
    for (const marbek::ElfSymbol& symbol : table.symbols) {
        FUZZ_CHECK(symbol.name.find('\0') == std::string::npos);
        nameBytes += symbol.name.size();
    }
    FUZZ_CHECK(nameBytes <= marbek::kMaxElfNameBytes);
    for (const marbek::ElfSection& section : marbek::ReadElfSections(file.Path())) {
        FUZZ_CHECK(section.size > 0 && section.size <= size);
    }
    return 0;
}
