// The settings file's text, apart from the disk: whose text it is, and the
// notes a user typed into it, kept where they are by a write. The file's
// keys and values are tested through real files in tests/app/
// SettingsFileTest.cpp.
#include "core/Checksum.h"
#include "core/Settings.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace marbek {
namespace {

struct FaultCase {
    const char* name;
    std::string text;
    SettingsTextFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsTextOwner : public testing::TestWithParam<FaultCase> {};

TEST_P(SettingsTextOwner, FindsWhoseTextItIs) {
    EXPECT_EQ(FindSettingsTextFault(GetParam().text), GetParam().fault);
}

constexpr auto kOwn = SettingsTextFault::None;
constexpr auto kForeign = SettingsTextFault::NoOwnSection;

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsTextOwner,
    testing::Values(
        FaultCase{"Empty", "", kOwn}, FaultCase{"BlankLines", "\n  \r\n\t\n", kOwn},
        FaultCase{"CommentsOnly", "; mine\n# also mine\n", kOwn},
        FaultCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", kOwn},
        FaultCase{"System", "[System]\nBox=1\n", kOwn},
        FaultCase{"EachSectionAlone", "[Mirror2]\n", kOwn},
        FaultCase{"CaseAndBlanksOfTheName", "[ mEMORY1 ]\n", kOwn},
        FaultCase{"OwnSectionAfterOthers", "[Window]\nLeft=1\n[Memory2]\n", kOwn},
        FaultCase{"ByteOrderMarkThenSection", "\xEF\xBB\xBF[System]\r\n", kOwn},
        FaultCase{"SectionAfterNotes", "a note\n[System]\n", kOwn},
        FaultCase{"PasswordFile",
                  "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n", kForeign},
        FaultCase{"OtherProgramsIni", "[Window]\nLeft=10\n", kForeign},
        FaultCase{"SimilarName", "[Systems]\n[Memory3]\n[Memory 1]\n", kForeign},
        FaultCase{"KeysWithoutSection", "Box=1\nMem1Verify=1\n", kForeign},
        FaultCase{"ShellScript", "#!/bin/sh\nexec rm -rf \"$1\"\n", kForeign},
        FaultCase{"ZeroByte", std::string("[System]\nBox=1\0\n", 16), SettingsTextFault::ZeroByte},
        FaultCase{"SectionWithoutItsBracket", "[System]\n[Window\n",
                  SettingsTextFault::UnclosedSection}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsText, AnotherProgramsTextTakesTheFailurePath) {
    SettingsValues values{2};
    sMemory mem1;
    mem1.EpromType = 6;
    sMemory mem2;
    EXPECT_FALSE(ParseSettingsText("[Window]\nBox=3\n", values, mem1, mem2));
    EXPECT_EQ(values.box, 2);
    EXPECT_EQ(mem1.EpromType, 1U);
    EXPECT_EQ(UpdateSettingsText("[Window]\nBox=3\n", values, mem1, mem2), std::nullopt);
}

// Notes: the lines a write used to drop. Each text is written with the
// selector at 1 and the records at their defaults; where the 19 keys land is
// not the point, so the expected text shows only its start.
struct NoteCase {
    const char* name;
    std::string text;
    std::string writtenStart;
};

void PrintTo(const NoteCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsTextNotes : public testing::TestWithParam<NoteCase> {
  protected:
    [[nodiscard]] std::optional<std::string> Update(std::string_view text) const {
        return UpdateSettingsText(text, SettingsValues{1}, record, record);
    }

    sMemory record = [] {
        sMemory r;
        ApplyDefaultOptions(r);
        return r;
    }();
};

TEST_P(SettingsTextNotes, StayWhereTheyAre) {
    const std::optional<std::string> written = Update(GetParam().text);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->substr(0, GetParam().writtenStart.size()), GetParam().writtenStart)
        << *written;
    // A second write changes nothing more.
    EXPECT_EQ(Update(*written), written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsTextNotes,
    testing::Values(
        // Kept as comments are: a blank line before them, where SimpleIni puts one.
        NoteCase{"BetweenKeys", "[System]\nTheme=dark\nbench box: use entry 2\nBox=0\n",
                 "[System]\nTheme=dark\n\nbench box: use entry 2\nBox=1\n"},
        NoteCase{"BeforeTheFirstSection", "my settings, do not share\n[System]\nBox=0\n",
                 "my settings, do not share\n\n\n[System]\nBox=1\n"},
        NoteCase{"AfterTheLastKey", "[Window]\nLeft=1\n[System]\nBox=0\nsee the wiki\n",
                 "[Window]\nLeft=1\n\n\n[System]\nBox=1\n"},
        NoteCase{"IndentedAndTrailingBlanks", "[System]\n   two lines \n\tof notes\nBox=0\n",
                 "[System]\n\n   two lines \n\tof notes\nBox=1\n"},
        NoteCase{"WithoutAKeyBeforeTheEquals", "[System]\n= 5 is too much\nBox=0\n",
                 "[System]\n\n= 5 is too much\nBox=1\n"},
        NoteCase{"NamedLikeAKey", "[System]\nBox\nBox=0\n", "[System]\n\nBox\nBox=1\n"},
        NoteCase{"WindowsLineEnds", "[System]\r\nnote\r\nBox=0\r\n", "[System]\n\nnote\nBox=1\n"},
        // A comment that starts as a carried note does inside: it comes back as it was.
        NoteCase{"CommentLikeTheCarriedNote",
                 "[System]\n;\x1F"
                 "mine\nBox=0\n",
                 "[System]\n\n;\x1F"
                 "mine\nBox=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank lines that open a file, or a section without a name, before a
// comment: the comment opens the written file, and a rewritten file written
// again does not change (it did, every other time, as the first section's
// comment and then the file's).
TEST(SettingsText, ACommentAfterOpeningBlankLinesOrAnEmptySectionSettles) {
    struct Case {
        const char* name;
        const char* text;
        int settledAfter; // rewrites before the text stays as it is
        const char* firstLine;
    };
    const Case cases[] = {
        {"blank lines", "\n \n; mine\n[System]\nBox=0\n", 1, "; mine"},
        {"an empty section name", "[]\n; mine\n[System]\nBox=0\n", 2, "; mine"},
        {"an empty section name and a note", "[]\nmy note\n[System]\nBox=0\n", 2, "my note"},
    };
    SettingsValues values{1};
    sMemory record;
    ApplyDefaultOptions(record);
    for (const Case& c : cases) {
        std::string text = c.text;
        for (int round = 0; round < c.settledAfter; ++round) {
            const auto written = UpdateSettingsText(text, values, record, record);
            ASSERT_TRUE(written.has_value()) << c.name;
            text = *written;
        }
        EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine) << c.name;
        EXPECT_EQ(UpdateSettingsText(text, values, record, record), text) << c.name;
    }
}

// Like a comment there: new sections go before it.
TEST(SettingsText, NoteAfterTheLastKeyStaysLast) {
    SettingsValues values{1};
    sMemory record;
    ApplyDefaultOptions(record);
    const auto written = UpdateSettingsText("[System]\nBox=0\n[Mirror2]\nMir2Log=0\nsee the wiki\n",
                                            values, record, record);
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->ends_with("\nsee the wiki\n")) << *written;
    EXPECT_LT(written->find("Mir2Log=0\n"), written->find("see the wiki")) << *written;
}

TEST(SettingsText, NoteNamedLikeAKeyIsNotItsValue) {
    SettingsValues values;
    sMemory mem1;
    sMemory mem2;
    ASSERT_TRUE(
        ParseSettingsText("[System]\nBox\nBox=3\n[Memory1]\nMem1ResetTime\n", values, mem1, mem2));
    EXPECT_EQ(values.box, 3);
    EXPECT_EQ(mem1.ResetTime, 50);
}

// The port in [System]: read as stored, written after Box in a file of the
// window's own, and left as it was when the window has none to store.
TEST(SettingsText, PortIsReadAndWrittenAfterBox) {
    sMemory mem1;
    sMemory mem2;
    SettingsValues read;
    ASSERT_TRUE(ParseSettingsText("[System]\nBox=1\nPort= /dev/ttyUSB0 \n", read, mem1, mem2));
    EXPECT_EQ(read.port, "/dev/ttyUSB0");
    ASSERT_TRUE(ParseSettingsText("[System]\nBox=1\n", read, mem1, mem2));
    EXPECT_EQ(read.port, "") << "an older file has none";

    SettingsValues values{.box = 1, .port = "/dev/ttyACM0"};
    const auto written =
        UpdateSettingsText("[System]\nBox=0\n[Memory1]\nMem1Verify=1\n", values, mem1, mem2);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->starts_with("[System]\nBox=1\nPort=/dev/ttyACM0\n")) << *written;

    values.port.clear();
    const auto kept = UpdateSettingsText("[System]\nBox=0\nPort=/dev/ttyS1\n", values, mem1, mem2);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("Port=/dev/ttyS1\n"), std::string::npos) << *kept;
}

TEST(SettingsText, WindowPlaceNeedsAllFourNumbersAndAPositiveSize) {
    struct Case {
        const char* text;
        std::optional<WindowPlace> place;
    };
    const Case cases[] = {
        {"WindowX=10\nWindowY=-20\nWindowWidth=900\nWindowHeight=700\n",
         WindowPlace{10, -20, 900, 700, false}},
        {"WindowX=0\nWindowY=0\nWindowWidth=900\nWindowHeight=700\nWindowMaximized=1\n",
         WindowPlace{0, 0, 900, 700, true}},
        {"WindowX=10\nWindowY=20\nWindowWidth=900\n", std::nullopt},
        {"WindowX=10\nWindowY=20\nWindowWidth=0\nWindowHeight=700\n", std::nullopt},
        {"WindowX=a\nWindowY=20\nWindowWidth=900\nWindowHeight=700\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        sMemory mem1;
        sMemory mem2;
        SettingsValues read;
        ASSERT_TRUE(ParseSettingsText(std::string("[System]\nBox=0\n") + c.text, read, mem1, mem2));
        EXPECT_EQ(read.window, c.place) << c.text;
    }
}

TEST(SettingsText, WindowPlaceAndRecentFilesRoundTrip) {
    sMemory mem1;
    sMemory mem2;
    SettingsValues values;
    values.window = WindowPlace{-5, 30, 1200, 800, true};
    values.recentFiles = {"/tmp/a.hex", " /tmp/blank first.bin", "/tmp/line\nbreak.hex",
                          "/tmp/b.s19"};
    const auto written = UpdateSettingsText("[System]\nBox=0\nTheme=dark\n", values, mem1, mem2);
    ASSERT_TRUE(written);
    SettingsValues read;
    ASSERT_TRUE(ParseSettingsText(*written, read, mem1, mem2));
    EXPECT_EQ(read.window, values.window);
    // The name that cannot be one line is left out, not stored empty.
    EXPECT_EQ(read.recentFiles,
              (std::vector<std::string>{"/tmp/a.hex", " /tmp/blank first.bin", "/tmp/b.s19"}));
    EXPECT_NE(written->find("Theme=dark\n"), std::string::npos);

    // A shorter list empties the older entries; no place leaves the stored one.
    SettingsValues shorter;
    shorter.recentFiles = {"/tmp/c.hex"};
    const auto again = UpdateSettingsText(*written, shorter, mem1, mem2);
    ASSERT_TRUE(again);
    ASSERT_TRUE(ParseSettingsText(*again, read, mem1, mem2));
    EXPECT_EQ(read.recentFiles, std::vector<std::string>{"/tmp/c.hex"});
    EXPECT_EQ(read.window, values.window);
    EXPECT_NE(again->find("RecentFile3=\n"), std::string::npos) << *again;
}

// "Send on change", per image: read when a file has it, and written only
// once it is set or was there, so that a file written before it came, or
// by a user who never ticks it, stays as it was.
TEST(SettingsText, SendOnChangeIsWrittenOnlyWhenSetOrStored) {
    struct Case {
        const char* name;
        const char* stored;
        std::uint32_t mem1;
        std::uint32_t mem2;
        bool mem1Written;
        bool mem2Written;
    };
    const Case cases[] = {
        {"NeverSet", "[System]\nBox=0\n", 0, 0, false, false},
        {"SetForImage2", "[System]\nBox=0\n", 0, 1, false, true},
        {"ClearedAfterItWasStored", "[System]\nBox=0\n[Memory1]\nMem1SendOnChange=1\n", 0, 0, true,
         false},
    };
    for (const Case& c : cases) {
        SettingsValues values;
        sMemory mem1;
        sMemory mem2;
        ApplyDefaultOptions(mem1);
        ApplyDefaultOptions(mem2);
        mem1.SendOnChange = c.mem1;
        mem2.SendOnChange = c.mem2;
        const auto written = UpdateSettingsText(c.stored, values, mem1, mem2);
        ASSERT_TRUE(written) << c.name;
        const auto has = [&](const std::string& key) {
            return written->find(key) != std::string::npos;
        };
        EXPECT_EQ(has("Mem1SendOnChange=" + std::to_string(c.mem1) + "\n"), c.mem1Written)
            << c.name << "\n"
            << *written;
        EXPECT_EQ(has("Mem2SendOnChange=" + std::to_string(c.mem2) + "\n"), c.mem2Written)
            << c.name << "\n"
            << *written;

        sMemory read1;
        sMemory read2;
        ASSERT_TRUE(ParseSettingsText(*written, values, read1, read2)) << c.name;
        EXPECT_EQ(read1.SendOnChange, c.mem1) << c.name;
        EXPECT_EQ(read2.SendOnChange, c.mem2) << c.name;
    }
}

// A base the file holds but that is no number is read as none, and named
// for the front end to say so: never dropped unseen.
TEST(SettingsText, BaseAddressesThatAreNoNumberAreNamed) {
    sMemory mem1;
    sMemory mem2;
    SettingsValues values;
    values.unreadBases = {"from before"};
    ASSERT_TRUE(ParseSettingsText("[Memory1]\nMem1BaseAddress=E000\n[Memory2]\n"
                                  "Mem2BaseAddress=0xC0OO\n",
                                  values, mem1, mem2));
    EXPECT_EQ(values.unreadBases,
              (std::vector<std::string>{"Mem1BaseAddress=E000", "Mem2BaseAddress=0xC0OO"}));
    EXPECT_EQ(mem1.BaseAddress, std::nullopt);
    EXPECT_EQ(mem2.BaseAddress, std::nullopt);
    for (const char* fine : {"0xE000", "0", "", "57344"}) {
        ASSERT_TRUE(ParseSettingsText(std::string("[Memory1]\nMem1BaseAddress=") + fine + "\n",
                                      values, mem1, mem2));
        EXPECT_EQ(values.unreadBases, std::vector<std::string>{}) << fine;
    }
}

TEST(SettingsText, BaseAddressIsKeptPerImage) {
    const struct {
        const char* stored; // Mem2BaseAddress's value; nullptr: no key
        std::optional<std::uint32_t> base;
    } reads[] = {
        {nullptr, std::nullopt}, {"0xE000", 0xE000},          {"57344", 0xE000},
        {"0", std::nullopt},     {"0x0000", std::nullopt},    {"", std::nullopt},
        {"E000", std::nullopt},  {"0xFFFF0000", 0xFFFF0000U},
    };
    for (const auto& read : reads) {
        sMemory mem1;
        sMemory mem2;
        mem2.BaseAddress = 0x1234; // a read replaces what was there
        SettingsValues values;
        std::string text = "[Memory2]\nMem2Verify=1\n";
        if (read.stored != nullptr) {
            text += std::string("Mem2BaseAddress=") + read.stored + "\n";
        }
        ASSERT_TRUE(ParseSettingsText(text, values, mem1, mem2));
        EXPECT_EQ(mem2.BaseAddress, read.base) << text;
        EXPECT_EQ(mem1.BaseAddress, std::nullopt) << text;
    }

    sMemory mem1;
    sMemory mem2;
    SettingsValues values;
    // No base, no key: a file of an older version is written as before.
    const auto unchanged = UpdateSettingsText("[Memory1]\nMem1Verify=1\n", values, mem1, mem2);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->find("BaseAddress"), std::string::npos) << *unchanged;

    mem1.BaseAddress = 0xE000;
    const auto set = UpdateSettingsText(*unchanged, values, mem1, mem2);
    ASSERT_TRUE(set);
    EXPECT_NE(set->find("Mem1BaseAddress=0xE000\n"), std::string::npos) << *set;
    EXPECT_EQ(set->find("Mem2BaseAddress"), std::string::npos) << *set;

    // Cleared: the key stays and says so, so the next run has no base either.
    mem1.BaseAddress.reset();
    const auto cleared = UpdateSettingsText(*set, values, mem1, mem2);
    ASSERT_TRUE(cleared);
    EXPECT_NE(cleared->find("Mem1BaseAddress=0x0000\n"), std::string::npos) << *cleared;
    ASSERT_TRUE(ParseSettingsText(*cleared, values, mem1, mem2));
    EXPECT_EQ(mem1.BaseAddress, std::nullopt);
}

TEST(SettingsText, ChecksumIsKeptPerImageAsItsText) {
    const struct {
        const char* stored; // Mem2Checksum's value
        std::optional<ChecksumRequest> checksum;
    } reads[] = {
        {"neg8@0x1FFF", ParseChecksumText("neg8@0x1FFF")},
        {"sum16-le@32766:0-0x7FFD", ParseChecksumText("sum16-le@0x7FFE:0x0000-0x7FFD")},
        {"", std::nullopt},
        {"neg9@0x1FFF", std::nullopt},
        {"\"crc32@0x10\"", ParseChecksumText("crc32@0x10")},
    };
    for (const auto& read : reads) {
        sMemory mem1;
        sMemory mem2;
        mem2.Checksum = ParseChecksumText("sum8@0"); // a read replaces what was there
        SettingsValues values;
        const std::string text = std::string("[Memory2]\nMem2Checksum=") + read.stored + "\n";
        ASSERT_TRUE(ParseSettingsText(text, values, mem1, mem2));
        EXPECT_EQ(mem2.Checksum, read.checksum) << text;
        EXPECT_EQ(mem1.Checksum, std::nullopt) << text;
    }

    sMemory mem1;
    sMemory mem2;
    SettingsValues values;
    // None, no key: a file of an older version is written as before.
    const auto unchanged = UpdateSettingsText("[Memory1]\nMem1Verify=1\n", values, mem1, mem2);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->find("Checksum"), std::string::npos) << *unchanged;

    mem1.Checksum = ParseChecksumText("sum16-le@32766:0-0x7FFD");
    const auto set = UpdateSettingsText(*unchanged, values, mem1, mem2);
    ASSERT_TRUE(set);
    EXPECT_NE(set->find("Mem1Checksum=sum16-le@0x7FFE:0x0000-0x7FFD\n"), std::string::npos) << *set;
    EXPECT_EQ(set->find("Mem2Checksum"), std::string::npos) << *set;

    mem1.Checksum.reset();
    const auto cleared = UpdateSettingsText(*set, values, mem1, mem2);
    ASSERT_TRUE(cleared);
    EXPECT_NE(cleared->find("Mem1Checksum=\n"), std::string::npos) << *cleared;
    ASSERT_TRUE(ParseSettingsText(*cleared, values, mem1, mem2));
    EXPECT_EQ(mem1.Checksum, std::nullopt);
}

} // namespace
} // namespace marbek
