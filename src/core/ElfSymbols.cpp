#include "ElfSymbols.h"

#include "ElfFile.h"

#include <algorithm>
#include <optional>

namespace marbek {
namespace {

constexpr std::uint32_t kSymbolTable = 2; // SHT_SYMTAB
constexpr std::uint32_t kStringTable = 3; // SHT_STRTAB
constexpr std::uint16_t kUndefined = 0;   // SHN_UNDEF
constexpr std::uint16_t kCommon = 0xFFF2; // SHN_COMMON
constexpr std::uint64_t kMaxSymbolEntryBytes = 64;

ElfSymbolKind KindOf(std::uint8_t info) noexcept {
    switch (info & 0xF) {
    case 0:
        return ElfSymbolKind::NoType;
    case 1:
        return ElfSymbolKind::Object;
    case 2:
    case 10: // STT_GNU_IFUNC: a function that picks the code it runs
        return ElfSymbolKind::Function;
    case 3:
        return ElfSymbolKind::Section;
    case 4:
        return ElfSymbolKind::File;
    case 5:
        return ElfSymbolKind::Common;
    case 6:
        return ElfSymbolKind::Tls;
    default:
        return ElfSymbolKind::Other;
    }
}

ElfSymbolBinding BindingOf(std::uint8_t info) noexcept {
    switch (info >> 4) {
    case 0:
        return ElfSymbolBinding::Local;
    case 1:
        return ElfSymbolBinding::Global;
    case 2:
        return ElfSymbolBinding::Weak;
    default:
        return ElfSymbolBinding::Other;
    }
}

// The first symbol table of the section table; NoSymbolTable when none.
ElfSymbolsFault FindSymbolTable(const ElfInput& input, const ProgramTable& table,
                                SectionHeader& found) {
    for (std::uint64_t index = 0; index < table.sectionCount; ++index) {
        const auto section = ReadSectionHeader(input, table, index);
        if (!section) {
            return ElfSymbolsFault::Malformed;
        }
        if (section->type == kSymbolTable) {
            found = *section;
            return ElfSymbolsFault::None;
        }
    }
    return ElfSymbolsFault::NoSymbolTable;
}

// Reads a section's bytes whole; empty when they do not lie in the file.
std::optional<std::vector<std::uint8_t>> SectionBytes(const ElfInput& input,
                                                      const SectionHeader& section) {
    if (!input.Holds(section.offset, section.size)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(section.size));
    if (!input.ReadAt(section.offset, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

// The name at offset of a string table: up to its NUL, which must be there.
std::optional<std::string> NameAt(const std::vector<std::uint8_t>& strings, std::uint64_t offset) {
    if (offset >= strings.size()) {
        return std::nullopt;
    }
    const auto first = strings.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto nul = std::find(first, strings.end(), std::uint8_t{0});
    if (nul == strings.end()) {
        return std::nullopt;
    }
    return std::string(first, nul);
}

ElfSymbol SymbolFrom(std::span<const std::uint8_t> entry, const ProgramTable& table) {
    const ElfShape& shape = *table.shape;
    const auto info = static_cast<std::uint8_t>(entry[shape.symInfoAt]);
    ElfSymbol symbol;
    symbol.value = ElfField(entry, shape.symValueAt, shape.word, table.bigEndian);
    symbol.size = ElfField(entry, shape.symSizeAt, shape.word, table.bigEndian);
    symbol.kind = KindOf(info);
    symbol.binding = BindingOf(info);
    symbol.section =
        static_cast<std::uint16_t>(ElfField(entry, shape.symShndxAt, 2, table.bigEndian));
    return symbol;
}

// The entries of a symbol table whose entries and string table were read.
ElfSymbolTable SymbolsOf(const std::vector<std::uint8_t>& entries, std::uint64_t entrySize,
                         const std::vector<std::uint8_t>& strings, const ProgramTable& table) {
    ElfSymbolTable out{ElfSymbolsFault::None, {}};
    const std::uint64_t count = entries.size() / entrySize;
    out.symbols.reserve(static_cast<std::size_t>(count > 0 ? count - 1 : 0));
    std::uint64_t nameBytes = 0;
    for (std::uint64_t index = 1; index < count; ++index) { // entry 0 is the null symbol
        const auto entry = std::span(entries).subspan(static_cast<std::size_t>(index * entrySize),
                                                      table.shape->symbolBytes);
        ElfSymbol symbol = SymbolFrom(entry, table);
        auto name = NameAt(strings, ElfField(entry, 0, 4, table.bigEndian));
        if (!name) {
            return {ElfSymbolsFault::Malformed, {}};
        }
        nameBytes += name->size();
        if (nameBytes > kMaxElfNameBytes) {
            return {ElfSymbolsFault::TooLarge, {}};
        }
        symbol.name = std::move(*name);
        out.symbols.push_back(std::move(symbol));
    }
    return out;
}

} // namespace

bool ElfSymbol::Addressable() const noexcept {
    return section != kUndefined && section != kCommon &&
           (kind == ElfSymbolKind::NoType || kind == ElfSymbolKind::Object ||
            kind == ElfSymbolKind::Function);
}

ElfSymbolTable ReadElfSymbols(const std::filesystem::path& path) {
    const Result<InputFile> file = OpenInputFile(path);
    return file ? ReadElfSymbols(*file) : ElfSymbolTable{};
}

ElfSymbolTable ReadElfSymbols(const InputFile& file) {
    const ElfInput input(file);
    ProgramTable table;
    if (ReadElfHeader(input, table).kind != LoadFaultKind::None) {
        return {};
    }
    if (table.sectionCount == 0) { // as sstrip leaves a file
        return {ElfSymbolsFault::NoSymbolTable, {}};
    }
    if (!HasSectionTable(input, table)) {
        return {ElfSymbolsFault::Malformed, {}};
    }
    SectionHeader symbols;
    if (const ElfSymbolsFault fault = FindSymbolTable(input, table, symbols);
        fault != ElfSymbolsFault::None) {
        return {fault, {}};
    }
    const auto strings = ReadSectionHeader(input, table, symbols.link);
    if (symbols.entrySize < table.shape->symbolBytes || !strings || strings->type != kStringTable) {
        return {ElfSymbolsFault::Malformed, {}};
    }
    // Entries wider than any class's are allowed, within the bound of bytes
    // read.
    if (symbols.size / symbols.entrySize > kMaxElfSymbols ||
        symbols.size > kMaxElfSymbols * kMaxSymbolEntryBytes ||
        strings->size > kMaxElfStringTable) {
        return {ElfSymbolsFault::TooLarge, {}};
    }
    const auto entryBytes = SectionBytes(input, symbols);
    const auto stringBytes = SectionBytes(input, *strings);
    if (!entryBytes || !stringBytes) {
        return {ElfSymbolsFault::Malformed, {}};
    }
    return SymbolsOf(*entryBytes, symbols.entrySize, *stringBytes, table);
}

} // namespace marbek
