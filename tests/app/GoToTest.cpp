// "Go to" and the map's tool tip over the names of an ELF file that gcc and
// ld made, loaded as a 2764 at base 0x8000 (its code starts there): a symbol
// by name, an address, a name that is also a hexadecimal number, and the
// reasons a text goes nowhere.
#include "app/GoTo.h"

#include "app/ImageLoad.h"
#include "app/ImageMap.h"
#include "core/Digits.h"
#include "support/ElfFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <map>

namespace marbek {
namespace {

constexpr std::uint32_t kBase = 0x8000;

class ElfNamesTest : public testing::Test {
  protected:
    LoadReport Load(const std::string& path) {
        LoadOptions options(2, "0", true); // 2764
        options.base = kBase;
        return LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1},
                             options);
    }
    // The symbol values as the file has them, by name.
    std::map<std::string, std::uint64_t> Values(const ImageNames& names) {
        std::map<std::string, std::uint64_t> values;
        for (const ElfSymbol& symbol : names.symbols.symbols) {
            values.emplace(symbol.name, symbol.value);
        }
        return values;
    }

    test::TempDir dir;
    sMemory record;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kImageSize, 0xFF);
};

TEST_F(ElfNamesTest, GoToTakesSymbolsAndAddresses) {
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, "gcc", "", elf), "");
    const LoadReport report = Load(elf);
    ASSERT_TRUE(report.Loaded()) << report.lines.back();
    ASSERT_TRUE(report.names);
    const ImageNames& names = *report.names;
    auto values = Values(names);
    const auto at = [&](const char* name) {
        return static_cast<std::uint32_t>(values.at(name) - kBase);
    };
    struct Case {
        const char* text;
        std::optional<std::uint32_t> address;
        const char* problem; // a part of it
    };
    const Case cases[] = {
        {"reset_handler", 0x0000, ""},
        {"main", at("main"), ""},
        {"  main\t", at("main"), ""},
        {"helper", at("helper"), ""}, // a local function
        {"local_table", at("local_table"), ""},
        {"entry_label", at("entry_label"), ""},
        // A bare word is a symbol before it is a number; a typed address form always an address.
        {"add", at("add"), ""},
        {"cafe", at("cafe"), ""},
        {"0xCAFE", 0xCAFE, ""},
        {"0xcafe", 0xCAFE, ""},
        {"$add", 0x0ADD, ""},
        {"ADD", 0x0ADD, ""}, // names are case-sensitive: no symbol ADD
        {"beef", 0xBEEF, ""},
        {"1230", 0x1230, ""},
        // Symbols outside the EPROM: data run in RAM, a linker script's value.
        {"counter", std::nullopt,
         "counter lies at 0x0200, outside the EPROM (file addresses "
         "0x8000-0x9FFF)"},
        {"stack_top", std::nullopt, "stack_top lies at 0x7F00, outside the EPROM"},
        // A file symbol names no address; nor does a name the table lacks.
        {"rom.c", std::nullopt, "\"rom.c\" is neither a symbol of rom.elf nor an address"},
        {"nosuch", std::nullopt,
         "\"nosuch\" is neither a symbol of rom.elf nor an address of the "
         "image (0x0000 to 0xFFFF)"},
        {"0x10000", std::nullopt, "\"0x10000\" is not an address of the image"},
        {"0xmain", std::nullopt, "\"0xmain\" is not an address of the image"},
        {"", std::nullopt, "type an address of the image"},
    };
    for (const Case& c : cases) {
        const GoToTarget target = ResolveGoTo(c.text, &names);
        EXPECT_EQ(target.address, c.address) << c.text;
        EXPECT_NE(target.problem.find(c.problem), std::string::npos)
            << c.text << ": " << target.problem;
        EXPECT_EQ(target.problem.empty(), c.address.has_value()) << c.text;
    }
}

TEST_F(ElfNamesTest, AStrippedFileOrAnotherFileTakesAddressesOnly) {
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, "gcc", "", elf), "");
    const std::string stripped = dir.File("stripped.elf");
    ASSERT_EQ(
        test::RunCommand("strip -o " + test::ShellQuote(stripped) + " " + test::ShellQuote(elf))
            .exitCode,
        0);
    const LoadReport report = Load(stripped);
    ASSERT_TRUE(report.names);
    EXPECT_FALSE(report.names->sections.empty());
    EXPECT_EQ(ResolveGoTo("cafe", report.names.get()).address, 0xCAFEU);
    EXPECT_EQ(ResolveGoTo("main", report.names.get()).problem,
              "\"main\" is not an address of the image (0x0000 to 0xFFFF), and stripped.elf has "
              "no symbol table (stripped)");

    const std::string hex = dir.File("rom.hex");
    test::WriteText(hex, ":0400000001020304F2\n:00000001FF\n");
    EXPECT_FALSE(Load(hex).names);
    EXPECT_EQ(ResolveGoTo("cafe", nullptr).address, 0xCAFEU);
    EXPECT_EQ(ResolveGoTo("main", nullptr).problem,
              "\"main\" is not an address of the image (0x0000 to 0xFFFF); symbol names come "
              "from an ELF file's symbol table");
}

TEST(LookUpSymbol, AGlobalNameBeforeALocalOneElseTheFirst) {
    const auto symbol = [](const char* name, std::uint64_t value, ElfSymbolBinding binding) {
        ElfSymbol s;
        s.name = name;
        s.value = value;
        s.kind = ElfSymbolKind::Function;
        s.binding = binding;
        s.section = 1;
        return s;
    };
    ImageNames names;
    names.base = 0x1000;
    names.windowSize = 0x2000;
    names.symbols.fault = ElfSymbolsFault::None;
    names.symbols.symbols = {symbol("twice", 0x1100, ElfSymbolBinding::Local),
                             symbol("twice", 0x1200, ElfSymbolBinding::Global),
                             symbol("locals", 0x1300, ElfSymbolBinding::Local),
                             symbol("locals", 0x1400, ElfSymbolBinding::Local),
                             symbol("weak", 0x1500, ElfSymbolBinding::Local),
                             symbol("weak", 0x1600, ElfSymbolBinding::Weak),
                             symbol("edge", 0x2FFF, ElfSymbolBinding::Global),
                             symbol("past", 0x3000, ElfSymbolBinding::Global)};
    ElfSymbol undefined = symbol("undefined", 0x1700, ElfSymbolBinding::Global);
    undefined.section = 0;
    names.symbols.symbols.push_back(undefined);
    EXPECT_EQ(LookUpSymbol(names, "twice").address, 0x0200U);
    EXPECT_EQ(LookUpSymbol(names, "locals").address, 0x0300U);
    EXPECT_EQ(LookUpSymbol(names, "weak").address, 0x0600U);
    EXPECT_EQ(LookUpSymbol(names, "edge").address, 0x1FFFU);
    EXPECT_FALSE(LookUpSymbol(names, "past").address);
    EXPECT_TRUE(LookUpSymbol(names, "past").found);
    EXPECT_FALSE(LookUpSymbol(names, "undefined").found);
}

TEST_F(ElfNamesTest, MapToolTipNamesTheSectionAsInfoListsIt) {
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(test::CompileRomElf(dir, "gcc", "", elf), "");
    const LoadReport report = Load(elf);
    ASSERT_TRUE(report.names);
    const std::vector<ElfSection>& sections = report.names->sections;
    ASSERT_EQ(sections.size(), 3U); // .text, .rodata and .data's load copy
    EXPECT_EQ(sections[0].name, ".text");
    EXPECT_EQ(sections[0].address, 0x0000U);
    const ImageMap map = BuildImageMap(ConstImageSpan(buffer.data(), kImageSize), record,
                                       report.overlaps, report.names);
    const MapBlock* block = BlockAt(map, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(PointText(map, 0), BlockText(*block) + "\nSection .text 0x0000-" +
                                     HexText(sections[0].size - 1, 4) + " (" +
                                     std::to_string(sections[0].size) + " bytes)");
    const ElfSection& data = sections[2];
    EXPECT_EQ(data.name, ".data");
    EXPECT_NE(PointText(map, static_cast<std::uint32_t>(data.address)).find("Section .data"),
              std::string::npos);
    // Past the sections only the block is named.
    EXPECT_EQ(PointText(map, 0x1000), BlockText(*BlockAt(map, 0x1000)));
}

} // namespace
} // namespace marbek
