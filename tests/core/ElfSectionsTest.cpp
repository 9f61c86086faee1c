// An ELF file's sections at their load addresses, from files the machine's
// linker writes in every class and byte order, and from hand-made ones.
#include "core/ElfSections.h"

#include "support/ElfFiles.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

class LinkedSections : public testing::TestWithParam<const char*> {
  protected:
    test::TempDir dir;
};

TEST_P(LinkedSections, AreListedAtTheirLoadAddressWithoutBss) {
    const std::string elf = dir.File("linked.elf");
    // Run at 0x8000, loaded at 0xE000, 0x100 bytes of bss after it.
    ASSERT_EQ(test::LinkElf(dir, test::RandomBytes(3, 300), 0xE000, 0x8000, 0x100, GetParam(), elf),
              "");
    const std::vector<ElfSection> sections = ReadElfSections(elf);
    ASSERT_EQ(sections.size(), 1U);
    EXPECT_EQ(sections[0].name, ".rom");
    EXPECT_EQ(sections[0].address, 0xE000U);
    EXPECT_EQ(sections[0].size, 300U);
}

INSTANTIATE_TEST_SUITE_P(Formats, LinkedSections,
                         testing::Values("elf64-x86-64", "elf32-i386", "elf32-big", "elf64-big"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(ElfSections, ASectionWhoseBytesRunPastTheFilesEndIsNotListed) {
    // The linker's file with its section and its segment both stretched to
    // 1 MB: the segment's stated bytes hold the section's, but the file ends.
    test::TempDir dir;
    const std::string elf = dir.File("linked.elf");
    ASSERT_EQ(test::LinkElf(dir, test::RandomBytes(5, 300), 0xE000, 0xE000, 0, "elf64-x86-64", elf),
              "");
    test::Bytes file = test::ReadBytes(elf);
    const auto get = [&file](std::size_t at, int width) {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = value << 8 | file.at(at + static_cast<std::size_t>(i));
        }
        return value;
    };
    const auto put = [&file](std::size_t at, int width, std::uint64_t value) {
        for (int i = 0; i < width; ++i) {
            file.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> 8 * i);
        }
    };
    constexpr std::uint64_t kStretched = 1 << 20;
    const std::size_t programHeaders = get(32, 8);
    for (std::uint64_t i = 0; i < get(56, 2); ++i) {
        put(programHeaders + i * 56 + 32, 8, kStretched); // p_filesz
    }
    const std::size_t sectionHeaders = get(40, 8);
    for (std::uint64_t i = 0; i < get(60, 2); ++i) {
        if (get(sectionHeaders + i * 64 + 32, 8) == 300) {
            put(sectionHeaders + i * 64 + 32, 8, kStretched); // .rom's sh_size
        }
    }
    test::WriteBytes(elf, file);
    EXPECT_TRUE(ReadElfSections(elf).empty());
}

TEST(ElfSections, NoneWithoutASectionTableOrForOtherFiles) {
    test::TempDir dir;
    // The hand-made files have program headers only, as after sstrip.
    test::ElfLayout layout;
    layout.payload = test::RandomBytes(4, 16);
    layout.segments = {{1, test::kElfPayloadAt, 0x100, 16, 16, 0x100}};
    const std::string bare = dir.File("bare.elf");
    test::WriteBytes(bare, test::MakeElf(layout));
    EXPECT_TRUE(ReadElfSections(bare).empty());

    const std::string hex = dir.File("rom.hex");
    test::WriteText(hex, ":00000001FF\n");
    EXPECT_TRUE(ReadElfSections(hex).empty());
    EXPECT_TRUE(ReadElfSections(dir.File("missing.elf")).empty());
}

} // namespace
} // namespace marbek
