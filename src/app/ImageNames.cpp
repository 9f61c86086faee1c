#include "ImageNames.h"

#include "ImageLoad.h"
#include "core/Digits.h"
#include "core/PrintableText.h"
#include "core/RecordFile.h"

#include <algorithm>

namespace marbek {
namespace {

bool Global(const ElfSymbol& symbol) noexcept {
    return symbol.binding == ElfSymbolBinding::Global || symbol.binding == ElfSymbolBinding::Weak;
}

const ElfSymbol* FindSymbol(const std::vector<ElfSymbol>& symbols, std::string_view name) {
    const ElfSymbol* local = nullptr;
    for (const ElfSymbol& symbol : symbols) {
        if (symbol.name != name || !symbol.Addressable()) {
            continue;
        }
        if (Global(symbol)) {
            return &symbol;
        }
        local = local != nullptr ? local : &symbol;
    }
    return local;
}

} // namespace

std::vector<ElfSection> SectionsInEprom(const InputFile& file, const sMemory& record) {
    const LoadWindow window = LoadWindowFor(record);
    const std::uint64_t base = window.base.value_or(0);
    std::vector<ElfSection> inside;
    for (ElfSection& section : ReadElfSections(file)) {
        if (section.address >= base && section.address - base <= window.size &&
            section.size <= window.size - (section.address - base)) {
            section.address -= base;
            inside.push_back(std::move(section));
        }
    }
    return inside;
}

std::shared_ptr<const ImageNames> ReadImageNames(const std::filesystem::path& path,
                                                 const InputFile* file, const sMemory& record) {
    auto names = std::make_shared<ImageNames>();
    const LoadWindow window = LoadWindowFor(record);
    names->fileName = ShownName(FileNamePart(path));
    if (file != nullptr) {
        names->sections = SectionsInEprom(*file, record);
        names->symbols = ReadElfSymbols(*file);
    }
    names->base = window.base.value_or(0);
    names->windowSize = window.size;
    return names;
}

const ElfSection* SectionAt(const ImageNames& names, std::uint32_t address) noexcept {
    const auto holds = [address](const ElfSection& s) {
        return address >= s.address && address - s.address < s.size;
    };
    const auto found = std::find_if(names.sections.begin(), names.sections.end(), holds);
    return found == names.sections.end() ? nullptr : &*found;
}

std::string SectionLine(const ElfSection& section) {
    return "Section " + PrintableText(section.name) + " " + HexText(section.address, 4) + "-" +
           HexText(section.address + section.size - 1, 4) + " (" + std::to_string(section.size) +
           " bytes)";
}

SymbolAddress LookUpSymbol(const ImageNames& names, std::string_view name) {
    const ElfSymbol* symbol = FindSymbol(names.symbols.symbols, name);
    if (symbol == nullptr) {
        return {};
    }
    if (symbol->value >= names.base && symbol->value - names.base < names.windowSize) {
        return {static_cast<std::uint32_t>(symbol->value - names.base), true, {}};
    }
    const std::uint64_t last = names.base + names.windowSize - 1;
    return {std::nullopt, true,
            PrintableText(symbol->name) + " lies at " + HexText(symbol->value, 4) +
                ", outside the EPROM (file addresses " + HexText(names.base, 4) + "-" +
                HexText(last, 4) + ")"};
}

std::string NoSymbolsText(const ImageNames& names) {
    switch (names.symbols.fault) {
    case ElfSymbolsFault::None:
        return {};
    case ElfSymbolsFault::NotElf:
        return names.fileName + " is no ELF file";
    case ElfSymbolsFault::NoSymbolTable:
        return names.fileName + " has no symbol table (stripped)";
    case ElfSymbolsFault::Malformed:
        return names.fileName + "'s symbol table is damaged";
    case ElfSymbolsFault::TooLarge:
        return names.fileName + "'s symbol table is too large (more than " +
               std::to_string(kMaxElfSymbols) + " symbols or " +
               std::to_string(kMaxElfNameBytes / (1024 * 1024)) + " MB of names)";
    }
    return {};
}

} // namespace marbek
