// An ELF file's symbol table, from files a real compiler and linker make
// (x86-64, i386, m68k: both classes and byte orders), checked entry by entry
// against readelf; stripped files; and the same files damaged field by field.
#include "core/ElfSymbols.h"

#include "core/ElfSections.h"
#include "support/ElfFiles.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sstream>

namespace marbek {
namespace {

struct Toolchain {
    const char* name;
    const char* compiler;
    const char* flags;
    const char* strip; // the toolchain's own: the host's strip knows no m68k file

    friend void PrintTo(const Toolchain& toolchain, std::ostream* out) { *out << toolchain.name; }
};

const char* KindName(ElfSymbolKind kind) {
    switch (kind) {
    case ElfSymbolKind::NoType:
        return "NOTYPE";
    case ElfSymbolKind::Object:
        return "OBJECT";
    case ElfSymbolKind::Function:
        return "FUNC";
    case ElfSymbolKind::Section:
        return "SECTION";
    case ElfSymbolKind::File:
        return "FILE";
    case ElfSymbolKind::Common:
        return "COMMON";
    case ElfSymbolKind::Tls:
        return "TLS";
    case ElfSymbolKind::Other:
        break;
    }
    return "other";
}

const char* BindingName(ElfSymbolBinding binding) {
    switch (binding) {
    case ElfSymbolBinding::Local:
        return "LOCAL";
    case ElfSymbolBinding::Global:
        return "GLOBAL";
    case ElfSymbolBinding::Weak:
        return "WEAK";
    case ElfSymbolBinding::Other:
        break;
    }
    return "other";
}

std::string SectionIndexName(std::uint16_t index) {
    switch (index) {
    case 0:
        return "UND";
    case 0xFFF1:
        return "ABS";
    case 0xFFF2:
        return "COM";
    default:
        return std::to_string(index);
    }
}

// The entries as readelf -sW prints them, after the null entry: "value size
// type bind ndx name" (readelf names section symbols after their section,
// where the table has no name: left out here).
std::vector<std::string> ReadelfSymbols(const std::string& path) {
    const test::ProcessResult run = test::RunCommand("readelf -sW " + test::ShellQuote(path));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        if (!(fields >> num >> value >> size >> type >> bind >> vis >> ndx) || num.back() != ':' ||
            num == "0:" || num == "Num:") {
            continue;
        }
        fields >> name;
        const std::uint64_t number = std::stoull(value, nullptr, 16);
        rows.push_back(std::to_string(number) + " " + size + " " + type + " " + bind + " " + ndx +
                       " " + (type == "SECTION" ? "" : name));
    }
    return rows;
}

std::vector<std::string> Rows(const ElfSymbolTable& table) {
    std::vector<std::string> rows;
    for (const ElfSymbol& s : table.symbols) {
        rows.push_back(std::to_string(s.value) + " " + std::to_string(s.size) + " " +
                       KindName(s.kind) + " " + BindingName(s.binding) + " " +
                       SectionIndexName(s.section) + " " +
                       (s.kind == ElfSymbolKind::Section ? "" : s.name));
    }
    return rows;
}

class LinkedSymbols : public testing::TestWithParam<Toolchain> {
  protected:
    test::TempDir dir;
};

TEST_P(LinkedSymbols, AreTheEntriesReadelfShows) {
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, GetParam().compiler, GetParam().flags, elf), "");
    const ElfSymbolTable table = ReadElfSymbols(elf);
    ASSERT_EQ(table.fault, ElfSymbolsFault::None);
    EXPECT_EQ(Rows(table), ReadelfSymbols(elf));

    // A symbol of each kind the program has, and whether Go to may take it.
    struct Case {
        const char* name;
        ElfSymbolKind kind;
        ElfSymbolBinding binding;
        bool addressable;
    };
    const Case cases[] = {
        {"reset_handler", ElfSymbolKind::Function, ElfSymbolBinding::Global, true},
        {"main", ElfSymbolKind::Function, ElfSymbolBinding::Global, true},
        {"helper", ElfSymbolKind::Function, ElfSymbolBinding::Local, true},
        {"weak_hook", ElfSymbolKind::Function, ElfSymbolBinding::Weak, true},
        {"add", ElfSymbolKind::Function, ElfSymbolBinding::Global, true},
        {"cafe", ElfSymbolKind::Function, ElfSymbolBinding::Global, true},
        {"table", ElfSymbolKind::Object, ElfSymbolBinding::Global, true},
        {"local_table", ElfSymbolKind::Object, ElfSymbolBinding::Local, true},
        {"counter", ElfSymbolKind::Object, ElfSymbolBinding::Global, true},
        {"entry_label", ElfSymbolKind::NoType, ElfSymbolBinding::Global, true},
        {"local_label", ElfSymbolKind::NoType, ElfSymbolBinding::Local, true},
        {"stack_top", ElfSymbolKind::NoType, ElfSymbolBinding::Global, true},
        {"rom.c", ElfSymbolKind::File, ElfSymbolBinding::Local, false},
    };
    std::map<std::string, const ElfSymbol*> byName;
    for (const ElfSymbol& symbol : table.symbols) {
        byName.emplace(symbol.name, &symbol);
    }
    for (const Case& c : cases) {
        ASSERT_TRUE(byName.contains(c.name)) << c.name;
        const ElfSymbol& symbol = *byName[c.name];
        EXPECT_EQ(symbol.kind, c.kind) << c.name;
        EXPECT_EQ(symbol.binding, c.binding) << c.name;
        EXPECT_EQ(symbol.Addressable(), c.addressable) << c.name;
    }
    EXPECT_EQ(byName["reset_handler"]->value, 0x8000U);
    EXPECT_EQ(byName["stack_top"]->value, 0x7F00U);
    EXPECT_EQ(byName["stack_top"]->section, 0xFFF1U);
    EXPECT_EQ(byName["counter"]->value, 0x0200U); // where it runs, not where it loads
}

TEST_P(LinkedSymbols, StrippedFileHasNoneButKeepsItsSections) {
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, GetParam().compiler, GetParam().flags, elf), "");
    const std::string stripped = dir.File("stripped.elf");
    const test::ProcessResult run =
        test::RunCommand(std::string(GetParam().strip) + " -o " + test::ShellQuote(stripped) + " " +
                         test::ShellQuote(elf));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ElfSymbolTable table = ReadElfSymbols(stripped);
    EXPECT_EQ(table.fault, ElfSymbolsFault::NoSymbolTable);
    EXPECT_TRUE(table.symbols.empty());
    EXPECT_EQ(ReadElfSections(stripped).size(), ReadElfSections(elf).size());
}

INSTANTIATE_TEST_SUITE_P(Toolchains, LinkedSymbols,
                         testing::Values(Toolchain{"x86_64", "gcc", "", "strip"},
                                         Toolchain{"i386", "gcc", "-m32", "strip"},
                                         Toolchain{"m68k", "m68k-linux-gnu-gcc", "",
                                                   "m68k-linux-gnu-strip"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ElfSymbols, AnObjectFileHasCommonThreadLocalAndUndefinedOnesNoneAddressable) {
    test::TempDir dir;
    const std::string source = dir.File("parts.c");
    const std::string object = dir.File("parts.o");
    test::WriteText(source, "int common_var;\n__thread int tls_var;\nextern void ext(void);\n"
                            "void call(void) { ext(); }\n");
    const test::ProcessResult run = test::RunCommand(
        "gcc -fcommon -c -o " + test::ShellQuote(object) + " " + test::ShellQuote(source));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ElfSymbolTable table = ReadElfSymbols(object);
    ASSERT_EQ(table.fault, ElfSymbolsFault::None);
    EXPECT_EQ(Rows(table), ReadelfSymbols(object));
    std::map<std::string, ElfSymbol> byName;
    for (const ElfSymbol& symbol : table.symbols) {
        byName.emplace(symbol.name, symbol);
    }
    EXPECT_EQ(byName["common_var"].kind, ElfSymbolKind::Object);
    EXPECT_EQ(byName["common_var"].section, 0xFFF2U);
    EXPECT_EQ(byName["tls_var"].kind, ElfSymbolKind::Tls);
    EXPECT_EQ(byName["ext"].section, 0U);
    for (const char* name : {"common_var", "tls_var", "ext"}) {
        EXPECT_FALSE(byName[name].Addressable()) << name;
    }
    EXPECT_TRUE(byName["call"].Addressable());
}

// The x86-64 file's section table, to damage: where a section's fields lie.
struct Elf64Sections {
    test::Bytes bytes;
    std::uint64_t table = 0;
    std::uint64_t symtab = 0; // index
    std::uint64_t strtab = 0; // index

    explicit Elf64Sections(test::Bytes file) : bytes(std::move(file)) {
        table = Get(40, 8);
        for (std::uint64_t i = 0; i < Get(60, 2); ++i) {
            if (Get(At(i) + 4, 4) == 2) {
                symtab = i;
                strtab = Get(At(i) + 40, 4);
            }
        }
    }
    [[nodiscard]] std::uint64_t At(std::uint64_t index) const { return table + index * 64; }
    [[nodiscard]] std::uint64_t Get(std::uint64_t at, int width) const {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = value << 8 | bytes.at(at + static_cast<std::uint64_t>(i));
        }
        return value;
    }
    void Put(std::uint64_t at, int width, std::uint64_t value) {
        for (int i = 0; i < width; ++i) {
            bytes.at(at + static_cast<std::uint64_t>(i)) =
                static_cast<std::uint8_t>(value >> 8 * i);
        }
    }
    // Offsets of a section header's fields.
    static constexpr std::uint64_t kOffset = 24, kSize = 32, kLink = 40, kEntsize = 56;
};

TEST(ElfSymbols, DamagedTablesAreRefusedWhole) {
    test::TempDir dir;
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, "gcc", "", elf), "");
    const Elf64Sections good(test::ReadBytes(elf));
    ASSERT_NE(good.symtab, 0U);
    using Damage = std::function<void(Elf64Sections&, std::uint64_t & fileSize)>;
    struct Case {
        const char* name;
        Damage damage;
        ElfSymbolsFault fault;
    };
    const auto sym = [](const Elf64Sections& f) { return f.At(f.symtab); };
    const auto str = [](const Elf64Sections& f) { return f.At(f.strtab); };
    const Case cases[] = {
        {"section table past the end",
         [](Elf64Sections& f, std::uint64_t& size) { f.Put(40, 8, size); },
         ElfSymbolsFault::Malformed},
        {"no section table, as after sstrip",
         [](Elf64Sections& f, std::uint64_t&) { f.Put(60, 2, 0); }, ElfSymbolsFault::NoSymbolTable},
        {"symbol table past the end",
         [&](Elf64Sections& f, std::uint64_t& size) { f.Put(sym(f) + f.kSize, 8, size); },
         ElfSymbolsFault::Malformed},
        {"entries smaller than a symbol",
         [&](Elf64Sections& f, std::uint64_t&) { f.Put(sym(f) + f.kEntsize, 8, 8); },
         ElfSymbolsFault::Malformed},
        {"no entry size",
         [&](Elf64Sections& f, std::uint64_t&) { f.Put(sym(f) + f.kEntsize, 8, 0); },
         ElfSymbolsFault::Malformed},
        {"string table index past the table",
         [&](Elf64Sections& f, std::uint64_t&) { f.Put(sym(f) + f.kLink, 4, 999); },
         ElfSymbolsFault::Malformed},
        {"string table that is no string table",
         [&](Elf64Sections& f, std::uint64_t&) { f.Put(sym(f) + f.kLink, 4, f.symtab); },
         ElfSymbolsFault::Malformed},
        {"string table past the end",
         [&](Elf64Sections& f, std::uint64_t& size) { f.Put(str(f) + f.kOffset, 8, size - 1); },
         ElfSymbolsFault::Malformed},
        {"a name past the string table",
         [&](Elf64Sections& f, std::uint64_t&) {
             f.Put(f.Get(sym(f) + f.kOffset, 8) + 24, 4, 0xFFFFFF);
         },
         ElfSymbolsFault::Malformed},
        {"the last name without its NUL",
         [&](Elf64Sections& f, std::uint64_t&) {
             f.Put(str(f) + f.kSize, 8, f.Get(str(f) + f.kSize, 8) - 1);
         },
         ElfSymbolsFault::Malformed},
        {"more entries than the bound",
         [&](Elf64Sections& f, std::uint64_t& size) {
             f.Put(sym(f) + f.kOffset, 8, size);
             f.Put(sym(f) + f.kSize, 8, (kMaxElfSymbols + 1) * 24);
             size += (kMaxElfSymbols + 1) * 24;
         },
         ElfSymbolsFault::TooLarge},
        {"a string table larger than the bound",
         [&](Elf64Sections& f, std::uint64_t& size) {
             f.Put(str(f) + f.kOffset, 8, size);
             f.Put(str(f) + f.kSize, 8, kMaxElfStringTable + 1);
             size += kMaxElfStringTable + 1;
         },
         ElfSymbolsFault::TooLarge},
    };
    for (const Case& c : cases) {
        Elf64Sections damaged = good;
        std::uint64_t size = damaged.bytes.size();
        c.damage(damaged, size);
        const std::string path = dir.File("damaged.elf");
        test::WriteBytes(path, damaged.bytes);
        std::filesystem::resize_file(path, size); // a hole of zeros where the file grew
        const ElfSymbolTable table = ReadElfSymbols(path);
        EXPECT_EQ(table.fault, c.fault) << c.name;
        if (c.fault != ElfSymbolsFault::None) {
            EXPECT_TRUE(table.symbols.empty()) << c.name;
        }
    }
}

TEST(ElfSymbols, NamesTogetherLargerThanTheBoundAreRefused) {
    // Every entry of a table names the same long name: small on disk, large in memory.
    test::TempDir dir;
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, "gcc", "", elf), "");
    Elf64Sections file(test::ReadBytes(elf));
    const std::uint64_t nameLength = 1000;
    const std::uint64_t count = kMaxElfNameBytes / nameLength + 2;
    const std::uint64_t strings = file.bytes.size();
    file.bytes.push_back(0);
    file.bytes.insert(file.bytes.end(), nameLength, 'a');
    file.bytes.push_back(0);
    const std::uint64_t entries = file.bytes.size();
    for (std::uint64_t i = 0; i < count; ++i) {
        test::Bytes entry(24, 0);
        entry[0] = i == 0 ? 0 : 1; // st_name: the long name, but for the null entry
        file.bytes.insert(file.bytes.end(), entry.begin(), entry.end());
    }
    file.Put(file.At(file.strtab) + file.kOffset, 8, strings);
    file.Put(file.At(file.strtab) + file.kSize, 8, nameLength + 2);
    file.Put(file.At(file.symtab) + file.kOffset, 8, entries);
    file.Put(file.At(file.symtab) + file.kSize, 8, count * 24);
    test::WriteBytes(elf, file.bytes);
    EXPECT_EQ(ReadElfSymbols(elf).fault, ElfSymbolsFault::TooLarge);
}

TEST(ElfSymbols, NoneForOtherFiles) {
    test::TempDir dir;
    const std::string hex = dir.File("rom.hex");
    test::WriteText(hex, ":00000001FF\n");
    EXPECT_EQ(ReadElfSymbols(hex).fault, ElfSymbolsFault::NotElf);
    EXPECT_EQ(ReadElfSymbols(dir.File("missing.elf")).fault, ElfSymbolsFault::NotElf);
}

} // namespace
} // namespace marbek
