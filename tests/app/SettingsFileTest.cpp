#include "app/SettingsFile.h"

#include "os/AtomicFile.h"
#include "support/KeptEnvironment.h"
#include "support/OtherUser.h"
#include "support/TestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace marbek {
namespace {

namespace fs = std::filesystem;

// A record whose every stored option differs from its default, and whose
// other fields a settings read must leave alone.
sMemory Scribbled() {
    sMemory r;
    r.FileName = "/stale/name.hex";
    r.Crc16 = 0x1234;
    r.ByteCount = 77;
    r.Magic = kMemoryMagic;
    r.EpromType = 6;
    r.Verify = 1;
    r.LogFile = 1;
    r.Reset = 1;
    r.ResetTime = 7;
    r.MirReset = 1;
    r.MirResetTime = 8;
    r.MirLog = 1;
    return r;
}

// Uses EXPECT, so one wrong field does not hide the others. The reset times default to 50 and the
// EPROM type to 1; the flags default to 0.
void ExpectDefaults(const sMemory& r) {
    EXPECT_EQ(r.FileName, "");
    EXPECT_EQ(r.FileNameBuf(), "");
    EXPECT_EQ(r.EpromType, 1U);
    EXPECT_EQ(r.Verify, 0U);
    EXPECT_EQ(r.LogFile, 0U);
    EXPECT_EQ(r.Reset, 0U);
    EXPECT_EQ(r.ResetTime, 50);
    EXPECT_EQ(r.MirReset, 0U);
    EXPECT_EQ(r.MirResetTime, 50);
    EXPECT_EQ(r.MirLog, 0U);
}

// CRC, byte count and magic belong to the loaded image and not to the settings, so a read must
// leave them as Scribbled set them.
void ExpectUntouchedLoadFields(const sMemory& r) {
    EXPECT_EQ(r.Crc16, 0x1234);
    EXPECT_EQ(r.ByteCount, 77U);
    EXPECT_EQ(r.Magic, kMemoryMagic);
}

// Every "[section]" and "key=value" line of a file, blank lines and
// comments left out, as "Section/Key=Value".
std::vector<std::string> Entries(const std::string& text) {
    std::vector<std::string> entries;
    std::string section;
    for (std::string line : test::Lines(text)) {
        // The byte order mark sits in front of the first line's text and would otherwise hide a
        // '[' or ';' there.
        if (line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3);
        }
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else {
            // The section goes in front of the key, so a key that ends up under the wrong section
            // shows as a different entry.
            entries.push_back(section + "/" + line);
        }
    }
    return entries;
}

class Settings : public testing::Test {
  protected:
    // Returns just the success flag; tests that need the reason for leaving a file alone call
    // ReadSettings themselves. The helpers use the path member, which a test may change first.
    [[nodiscard]] bool Read() { return ReadSettings(path, values, mem1, mem2).read; }
    [[nodiscard]] bool ReadText(std::string_view text) {
        test::WriteText(path, text);
        return Read();
    }
    [[nodiscard]] bool Write() { return WriteSettings(path, values, mem1, mem2); }

    test::TempDir dir;
    std::string path = dir.File("marbek.INI");
    // Differs from the default 0, so a test can tell a failed read, which keeps 2, from a
    // successful one that found no Box key.
    SettingsValues values{2};
    sMemory mem1 = Scribbled();
    sMemory mem2 = Scribbled();
};

// ---- reading ------------------------------------------------------------------

TEST_F(Settings, NoFileGivesDefaults) {
    // A missing file is a normal first start: the read succeeds and the selector takes its
    // default, unlike a file that exists but cannot be used.
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 0);
    ExpectDefaults(mem1);
    ExpectDefaults(mem2);
    ExpectUntouchedLoadFields(mem1);
    EXPECT_FALSE(fs::exists(path)) << "reading creates nothing";
}

TEST_F(Settings, PathThroughARegularFileIsAMissingFile) {
    test::WriteText(dir.File("plain"), "x");
    // A path that runs through a regular file fails with "not a directory" rather than "no such
    // file". Reading treats both as a missing file; writing to such a path fails.
    path = dir.File("plain/marbek.INI");
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 0);
    ExpectDefaults(mem1);
}

TEST_F(Settings, ReadsEveryKeyIntoItsField) {
    // Most values differ between the two records and between neighbouring keys, so a value read
    // into the wrong field shows up. One EPROM type is written in hexadecimal and one file name
    // contains a blank.
    ASSERT_TRUE(ReadText(
        "[System]\nBox=3\n"
        "[Memory1]\nMem1ResetTime=11\nMem1Reset=1\nMem1EpromType=0x3\nMem1LogFile=1\nMem1Verify=1\n"
        "Mem1Filename=/data/fw one.hex\n"
        "[Mirror1]\nMir1Reset=1\nMir1ResetTime=12\nMir1Log=1\n"
        "[Memory2]\nMem2ResetTime=21\nMem2Reset=0\nMem2EpromType=5\nMem2LogFile=0\nMem2Verify=1\n"
        "Mem2Filename=/data/b.bin\n"
        "[Mirror2]\nMir2Reset=0\nMir2ResetTime=22\nMir2Log=1\n"));
    EXPECT_EQ(values.box, 3);
    EXPECT_EQ(mem1.ResetTime, 11);
    EXPECT_EQ(mem1.Reset, 1U);
    EXPECT_EQ(mem1.EpromType, 3U);
    EXPECT_EQ(mem1.LogFile, 1U);
    EXPECT_EQ(mem1.Verify, 1U);
    EXPECT_EQ(mem1.FileName, "/data/fw one.hex");
    EXPECT_EQ(mem1.FileNameBuf(), "/data/fw one.hex");
    EXPECT_EQ(mem1.MirReset, 1U);
    EXPECT_EQ(mem1.MirResetTime, 12);
    EXPECT_EQ(mem1.MirLog, 1U);
    EXPECT_EQ(mem2.ResetTime, 21);
    EXPECT_EQ(mem2.Reset, 0U);
    EXPECT_EQ(mem2.EpromType, 5U);
    EXPECT_EQ(mem2.LogFile, 0U);
    EXPECT_EQ(mem2.Verify, 1U);
    EXPECT_EQ(mem2.FileName, "/data/b.bin");
    EXPECT_EQ(mem2.MirReset, 0U);
    EXPECT_EQ(mem2.MirResetTime, 22);
    EXPECT_EQ(mem2.MirLog, 1U);
    ExpectUntouchedLoadFields(mem2);
}

TEST_F(Settings, MissingKeysTakeTheirDefaults) {
    // Both records start out scribbled, so the defaults below must have been written by the read
    // and are not left over.
    ASSERT_TRUE(ReadText("[Memory2]\nMem2Verify=1\n"));
    EXPECT_EQ(values.box, 0);
    ExpectDefaults(mem1);
    EXPECT_EQ(mem2.Verify, 1U);
    EXPECT_EQ(mem2.ResetTime, 50);
    EXPECT_EQ(mem2.FileName, "");
}

TEST_F(Settings, SectionsAndKeysIgnoreCase) {
    ASSERT_TRUE(
        ReadText("[SYSTEM]\nbOX=1\n[memory1]\nMEM1EPROMTYPE=4\nmem1filename=/Mixed/Case.HEX\n"
                 "[mIrRoR2]\nmir2resettime=99\n"));
    EXPECT_EQ(values.box, 1);
    EXPECT_EQ(mem1.EpromType, 4U);
    EXPECT_EQ(mem1.FileName, "/Mixed/Case.HEX") << "values keep their case";
    EXPECT_EQ(mem2.MirResetTime, 99);
}

TEST_F(Settings, WindowsLineEndsAndByteOrderMark) {
    // The carriage returns must not end up in the values, the mark must not hide the first
    // section, and the backslashes are plain characters, not escapes.
    ASSERT_TRUE(
        ReadText("\xEF\xBB\xBF[System]\r\nBox=2\r\n[Memory1]\r\nMem1Filename=C:\\fw\\a.hex\r\n"
                 "Mem1ResetTime=40\r\n"));
    EXPECT_EQ(values.box, 2);
    EXPECT_EQ(mem1.FileName, "C:\\fw\\a.hex");
    EXPECT_EQ(mem1.ResetTime, 40);
}

TEST_F(Settings, DuplicatesTakeTheFirstValue) {
    // Sections of the same name act as one, whatever their case. The first Box and the first
    // Mem1ResetTime win, but Mem1Verify occurs just in the second [Memory1] and is still found.
    ASSERT_TRUE(ReadText("[System]\nBox=1\nBox=2\n"
                         "[Memory1]\nMem1ResetTime=10\n"
                         "[Memory1]\nMem1ResetTime=20\nMem1Verify=1\n"
                         "[system]\nbox=3\n"));
    EXPECT_EQ(values.box, 1);
    EXPECT_EQ(mem1.ResetTime, 10);
    EXPECT_EQ(mem1.Verify, 1U) << "keys of a repeated section are still found";
}

TEST_F(Settings, QuotedFileNamesLoseTheirQuotes) {
    // One pair of quotes of either kind is removed. The blank inside the first pair stays, whereas
    // blanks around an unquoted value are dropped.
    ASSERT_TRUE(
        ReadText("[Memory1]\nMem1Filename=\"/a b/c.hex \"\n[Memory2]\nMem2Filename='/x.hex'\n"));
    EXPECT_EQ(mem1.FileName, "/a b/c.hex ");
    EXPECT_EQ(mem2.FileName, "/x.hex");
}

// The same text stored under a signed key (Box, Mem1ResetTime) and an
// unsigned one (Mem1Reset).
struct IntCase {
    const char* stored;
    std::optional<std::int32_t> asSigned;    // nothing: the default
    std::optional<std::uint32_t> asUnsigned; // nothing: the default
};

void PrintTo(const IntCase& c, std::ostream* out) {
    *out << '"' << c.stored << '"';
}

class SettingsInteger : public Settings, public testing::WithParamInterface<IntCase> {};

TEST_P(SettingsInteger, ParsesOrFallsBack) {
    const IntCase& c = GetParam();
    const std::string v = c.stored;
    ASSERT_TRUE(ReadText("[System]\nBox=" + v + "\n[Memory1]\nMem1ResetTime=" + v +
                         "\nMem1Reset=" + v + "\n"));
    // The fallbacks 0, 50 and 0 are the defaults of the three keys, so an unreadable text gives
    // the same result as a missing key.
    EXPECT_EQ(values.box, c.asSigned.value_or(0));
    EXPECT_EQ(mem1.ResetTime, c.asSigned.value_or(50));
    EXPECT_EQ(mem1.Reset, c.asUnsigned.value_or(0));
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Hexadecimal is taken as a 32-bit pattern, so 0xFFFFFFFF is -1 in a signed field, while decimal
// 4294967295 is out of range there and falls back to the default. Negative decimals wrap in
// unsigned fields: -3 becomes 0xFFFFFFFD. Leading zeros do not mean octal, so 007 is 7. A sign
// before 0x, an inner blank or a trailing comment makes the text no number.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsInteger,
    testing::Values(
        // stored as read: the selector and the option panel clamp, not the file
        IntCase{"7", 7, 7U}, IntCase{"-3", -3, 0xFFFFFFFDU}, IntCase{"999", 999, 999U},
        IntCase{"-1", -1, 0xFFFFFFFFU}, IntCase{"0x3", 3, 3U}, IntCase{"0X1f", 31, 31U},
        IntCase{"0x0000000A", 10, 10U}, IntCase{"0xFFFFFFFF", -1, 0xFFFFFFFFU},
        IntCase{"0x80000000", kMin, 0x80000000U}, IntCase{"+5", 5, 5U}, IntCase{"007", 7, 7U},
        IntCase{"  12\t", 12, 12U}, IntCase{"2147483647", kMax, 0x7FFFFFFFU},
        IntCase{"-2147483648", kMin, 0x80000000U},
        // unsigned fields take all 32 bits in decimal too
        IntCase{"2147483648", std::nullopt, 0x80000000U},
        IntCase{"4294967295", std::nullopt, 0xFFFFFFFFU},
        // beyond 32 bits
        IntCase{"4294967296", std::nullopt, std::nullopt},
        IntCase{"-2147483649", std::nullopt, std::nullopt},
        IntCase{"0x100000000", std::nullopt, std::nullopt},
        IntCase{"99999999999999999999999", std::nullopt, std::nullopt},
        // not numbers
        IntCase{"", std::nullopt, std::nullopt}, IntCase{"abc", std::nullopt, std::nullopt},
        IntCase{"12abc", std::nullopt, std::nullopt}, IntCase{"1 2", std::nullopt, std::nullopt},
        IntCase{"1.5", std::nullopt, std::nullopt}, IntCase{"0x", std::nullopt, std::nullopt},
        IntCase{"0x1g", std::nullopt, std::nullopt}, IntCase{"-0x5", std::nullopt, std::nullopt},
        IntCase{"$10", std::nullopt, std::nullopt}, IntCase{"x10", std::nullopt, std::nullopt},
        IntCase{"-", std::nullopt, std::nullopt}, IntCase{"- 5", std::nullopt, std::nullopt},
        IntCase{"5;note", std::nullopt, std::nullopt}));

// ---- files that cannot be read ------------------------------------------------

TEST_F(Settings, DirectoryFailsWithDefaultsAndKeepsTheSelector) {
    fs::create_directory(path);
    EXPECT_FALSE(Read());
    EXPECT_EQ(values.box, 2) << "the selector keeps its index";
    ExpectDefaults(mem1);
    ExpectDefaults(mem2);
    ExpectUntouchedLoadFields(mem1);

    EXPECT_FALSE(Write());
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(Settings, BinaryWithZeroBytesIsNotASettingsFile) {
    test::Bytes blob = test::RandomBytes(42, 4096);
    blob[100] = 0; // sure to hold a zero byte
    const std::string ini = "[System]\nBox=3\n";
    // Valid settings in front do not rescue the file. The zero byte moves back by the length of
    // this text but is still in the file.
    blob.insert(blob.begin(), ini.begin(), ini.end());
    test::WriteBytes(path, blob);

    EXPECT_FALSE(Read());
    EXPECT_EQ(values.box, 2);
    ExpectDefaults(mem1);

    EXPECT_FALSE(Write()) << "writing would drop everything after the zero byte";
    EXPECT_EQ(test::ReadBytes(path), blob);
}

// Bytes without a zero byte or a section line: as a file of their own,
// another program's file, left alone; behind one of the window's sections,
// lines of notes and keys that a write keeps, and what it wrote reads back.
TEST_F(Settings, BinaryWithoutZeroBytesDoesNoHarm) {
    test::Bytes blob = test::RandomBytes(7, 8192);
    for (auto& b : blob) {
        // The condition covers both comparisons, so zero bytes and '[' become 1 and other bytes
        // stay. Without a '[' the random bytes cannot form a section header.
        b = b == 0 || b == '[' ? 1 : b;
    }
    test::WriteBytes(path, blob);
    EXPECT_FALSE(Read());
    EXPECT_FALSE(Write());
    EXPECT_EQ(test::ReadBytes(path), blob);

    const std::string section = "[System]\n";
    // This one header turns the bytes from a foreign file into one of the window's own, which a
    // write may change.
    blob.insert(blob.begin(), section.begin(), section.end());
    test::WriteBytes(path, blob);
    ASSERT_TRUE(Read()); // whatever it finds: no crash, no read out of bounds
    // Set again because the read has just replaced it, with the default or with whatever the bytes
    // held.
    values.box = 2;
    ASSERT_TRUE(Write());
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 2) << "what was written reads back";
}

// ---- writing ------------------------------------------------------------------

TEST_F(Settings, NewFileHoldsAllKeysInOrder) {
    values.box = 1;
    mem1.FileName = "/fw/one.hex";
    // A default record plus two changes, next to the scribbled first one: the expected list shows
    // default and changed values side by side.
    mem2 = sMemory{};
    ApplyDefaultOptions(mem2);
    mem2.EpromType = 5;
    mem2.MirResetTime = 120;
    ASSERT_TRUE(Write());

    // Order matters here: each mirror section follows its memory section, and an empty file name
    // is still written as a key.
    const std::vector<std::string> expected{
        "System/Box=1",
        "Memory1/Mem1ResetTime=7",
        "Memory1/Mem1Reset=1",
        "Memory1/Mem1EpromType=6",
        "Memory1/Mem1LogFile=1",
        "Memory1/Mem1Verify=1",
        "Memory1/Mem1Filename=/fw/one.hex",
        "Mirror1/Mir1Reset=1",
        "Mirror1/Mir1ResetTime=8",
        "Mirror1/Mir1Log=1",
        "Memory2/Mem2ResetTime=50",
        "Memory2/Mem2Reset=0",
        "Memory2/Mem2EpromType=5",
        "Memory2/Mem2LogFile=0",
        "Memory2/Mem2Verify=0",
        "Memory2/Mem2Filename=",
        "Mirror2/Mir2Reset=0",
        "Mirror2/Mir2ResetTime=120",
        "Mirror2/Mir2Log=0",
    };
    const std::string text = test::ReadText(path);
    EXPECT_EQ(Entries(text), expected) << text;
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "a new file has no byte order mark";
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(Settings, NoFileThenWriteThenReadGivesTheDefaults) {
    ASSERT_TRUE(Read());
    ASSERT_TRUE(Write());
    // One Box key plus nine keys for each of the two records: six in the memory section and three
    // in the mirror section.
    EXPECT_EQ(Entries(test::ReadText(path)).size(), 19U);
    // Scribbled again so that the second read has to bring the defaults back from the file.
    mem1 = Scribbled();
    values.box = 3;
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 0);
    ExpectDefaults(mem1);
}

TEST_F(Settings, OutOfRangeValuesSurviveARoundTrip) {
    // Values outside what the controls offer are kept as read. The flag -1 becomes 0xFFFFFFFF in
    // its unsigned field and is written as -1 again, which reads back to the same 32 bits.
    ASSERT_TRUE(ReadText("[System]\nBox=7\n[Memory1]\nMem1ResetTime=999\nMem1Reset=-1\n"
                         "[Mirror2]\nMir2ResetTime=-5\n[Memory2]\nMem2EpromType=0xFFFFFFFF\n"));
    ASSERT_EQ(mem1.ResetTime, 999);
    ASSERT_EQ(mem2.MirResetTime, -5);
    ASSERT_TRUE(Write());

    const std::string text = test::ReadText(path);
    EXPECT_NE(text.find("Box=7\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Mem1ResetTime=999\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Mir2ResetTime=-5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Mem1Reset=-1\n"), std::string::npos)
        << "a 32-bit flag is written as its signed value";
    EXPECT_NE(text.find("Mem2EpromType=-1\n"), std::string::npos) << text;

    const sMemory before1 = mem1;
    const sMemory before2 = mem2;
    // Wipes what the first read stored, so the values compared below can come from the written
    // file alone.
    mem1 = Scribbled();
    mem2 = Scribbled();
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 7);
    EXPECT_EQ(mem1.ResetTime, before1.ResetTime);
    EXPECT_EQ(mem1.Reset, 0xFFFFFFFFU);
    EXPECT_EQ(mem2.MirResetTime, before2.MirResetTime);
    EXPECT_EQ(mem2.EpromType, 0xFFFFFFFFU);
}

// File names that the INI format would bend: blanks at the ends, quotes,
// comment and equals signs, long paths, bytes that are not UTF-8.
struct NameCase {
    const char* label;
    std::string name;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class SettingsFileName : public Settings, public testing::WithParamInterface<NameCase> {};

TEST_P(SettingsFileName, ReadsBackAsWritten) {
    mem1.FileName = GetParam().name;
    ASSERT_TRUE(Write());
    // Replaces the name in memory, so the comparison cannot succeed without a read from the file.
    mem1.FileName = "other";
    ASSERT_TRUE(Read());
    EXPECT_EQ(mem1.FileName, GetParam().name) << test::ReadText(path);
}

// A read removes blanks at the ends and one pair of quotes, so a name that has these itself
// survives only if the write protects it. The labels may contain blanks because they are just
// printed; with no name function given, GoogleTest numbers these tests.
INSTANTIATE_TEST_SUITE_P(
    Names, SettingsFileName,
    testing::Values(NameCase{"plain", "/fw/plain.hex"},
                    NameCase{"leading blank", " /lead/space.hex"},
                    NameCase{"trailing blank", "/trail/space.hex "},
                    NameCase{"trailing tab", "/trail/tab.hex\t"},
                    NameCase{"double quotes", "\"/quoted.hex\""},
                    NameCase{"single quotes", "'single'"}, NameCase{"one quote", "\"half"},
                    NameCase{"signs", "a=b;c#d"}, NameCase{"latin-1", "/caf\xE9/latin1.bin"},
                    NameCase{"300 characters", std::string(300, 'n')}, NameCase{"empty", ""}));

TEST_F(Settings, FileNameWithALineBreakCannotAddKeys) {
    // Written as it stands, this name would put a second [System] section with a Box key into the
    // file. It is stored as an empty name instead, and the key count stays at 19.
    mem1.FileName = "/x.hex\n[System]\nBox=3";
    values.box = 1;
    ASSERT_TRUE(Write());
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 1);
    EXPECT_EQ(mem1.FileName, "") << "stored as no file name";
    EXPECT_EQ(Entries(test::ReadText(path)).size(), 19U);
}

TEST_F(Settings, KeepsForeignSectionsKeysAndComments) {
    // The file mixes known keys with five foreign entries: Left, Theme, two Notes and Key. The two
    // Notes share a name, so a write that treated foreign keys as unique would lose one.
    const std::string original = "; settings of the ORBA tool\n"
                                 "\n"
                                 "[Window]\n"
                                 "Left=10\n"
                                 "; the selector\n"
                                 "[System]\n"
                                 "Theme=dark\n"
                                 "; chosen entry\n"
                                 "Box=0\n"
                                 "[Memory1]\n"
                                 "Note=keep me\n"
                                 "Note=and me\n"
                                 "Mem1ResetTime=1\n"
                                 "[Other]\n"
                                 "Key=Value\n"
                                 "\n"
                                 "; the end\n";
    test::WriteText(path, original);
    values.box = 3;
    ASSERT_TRUE(Write());

    const std::string text = test::ReadText(path);
    for (const char* kept :
         {"; settings of the ORBA tool\n", "[Window]\nLeft=10\n", "; the selector\n[System]\n",
          "Theme=dark\n", "; chosen entry\nBox=3\n", "Note=keep me\nNote=and me\n",
          "[Other]\nKey=Value\n", "; the end\n"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << "lost: " << kept << "\n" << text;
    }
    // First and last occurrence are the same position, so the closing comment is there once and
    // was not repeated by the write.
    EXPECT_EQ(text.find("; the end"), text.rfind("; the end")) << "written once";
    EXPECT_LT(text.find("[Other]"), text.find("[Mirror1]")) << "new sections follow the old ones";
    EXPECT_EQ(Entries(text).size(), 19U + 5U) << text;

    // A second write changes nothing more.
    ASSERT_TRUE(Write());
    // Writing the same values must give the same text, otherwise blank lines or comments would
    // pile up with each save.
    EXPECT_EQ(test::ReadText(path), text);
}

TEST_F(Settings, CommentsOfAFileWithoutEntriesAreKeptOnce) {
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        // A file with nothing but comments has none of the window's sections, yet it may be
        // written, unlike a file with foreign content. The rewrite must keep each comment once,
        // with its indent, with or without a byte order mark.
        test::WriteText(path, bom + "; first\n; second\n\n  ; third\n");
        ASSERT_TRUE(Write());
        const std::string text = test::ReadText(path);
        for (const char* comment : {"; first\n", "; second\n", "  ; third\n"}) {
            const auto at = text.find(comment);
            EXPECT_NE(at, std::string::npos) << comment << " lost:\n" << text;
            EXPECT_EQ(at, text.rfind(comment)) << comment << " twice:\n" << text;
        }
        EXPECT_EQ(Entries(text).size(), 19U);
    }
}

TEST_F(Settings, MixedCaseAndDuplicateKeysAreReplacedOnce) {
    // [SYSTEM] and [System] are one section to the reader, which takes the first value. If the old
    // spellings stayed in the file, a stale box=1 could win over the new value.
    test::WriteText(path, "[SYSTEM]\nbox=1\nBOX=2\n[memory1]\nmem1resettime=5\n[System]\nBox=9\n");
    values.box = 3;
    mem1.ResetTime = 6;
    ASSERT_TRUE(Write());
    const std::vector<std::string> entries = Entries(test::ReadText(path));
    int boxes = 0;
    for (const std::string& e : entries) {
        // The whole chain of comparisons is added as 0 or 1, so an entry counts once whichever
        // spelling it has.
        boxes += e.find("/Box=") != std::string::npos || e.find("/box=") != std::string::npos ||
                 e.find("/BOX=") != std::string::npos;
    }
    EXPECT_EQ(boxes, 1) << test::ReadText(path);
    ASSERT_TRUE(Read());
    EXPECT_EQ(values.box, 3);
    EXPECT_EQ(mem1.ResetTime, 6);
}

TEST_F(Settings, KeepsTheByteOrderMarkAndPermissions) {
    test::WriteText(path, "\xEF\xBB\xBF[System]\nBox=1\n");
    // A write replaces the file with a new one, so the mode has to be carried over. 0640 is not
    // what a new file gets under the common umask 022, which makes a lost mode visible.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Write());
    EXPECT_TRUE(test::ReadText(path).starts_with("\xEF\xBB\xBF[System]\nBox=2\n"));
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Settings, SymbolicLinkStaysALink) {
    const std::string real = dir.File("real.INI");
    test::WriteText(real, "[System]\nBox=0\n");
    // The relative target is meant from the link's own folder. The write has to replace the file
    // it points to, because replacing the path itself would turn the link into a regular file.
    fs::create_symlink("real.INI", path);
    ASSERT_TRUE(Write());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_NE(test::ReadText(real).find("Box=2\n"), std::string::npos);
}

TEST_F(Settings, LeavesNoTemporaryFilesBehind) {
    // The first write creates the file and the second replaces it, so both ways are checked for
    // leftovers.
    ASSERT_TRUE(Write());
    ASSERT_TRUE(Write());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"marbek.INI"});
}

TEST_F(Settings, UnwritablePlacesFailAndChangeNothing) {
    test::WriteText(dir.File("plain"), "not a folder");
    path = dir.File("plain/marbek.INI");
    EXPECT_FALSE(Write()) << "parent is a regular file";
    EXPECT_EQ(test::ReadText(dir.File("plain")), "not a folder");

    path = dir.File("missing/marbek.INI");
    EXPECT_FALSE(Write()) << "parent does not exist";
    EXPECT_FALSE(fs::exists(dir.File("missing")));

    // Folders cannot be created under /proc, not even by root, so this case also holds when the
    // tests run as root.
    path = "/proc/self/no-such-folder/marbek.INI";
    EXPECT_FALSE(Write());
}

using test::AsUnprivilegedUser;

TEST_F(Settings, ReadOnlyFileOrFolderFailsAndChangesNothing) {
    const std::string original = "[System]\nBox=0\n";
    // The folder is open to everyone, so that only the file's own bits stop
    // the write (rename(2) would otherwise replace a read-only file).
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    test::WriteText(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The result is empty if the user could not be switched, which is a different thing from a
    // write that returned false. It is therefore asserted before it is read.
    const auto readOnlyFile = AsUnprivilegedUser([this] { return Write(); });
    ASSERT_TRUE(readOnlyFile.has_value()) << "cannot switch to an unprivileged user";
    EXPECT_FALSE(*readOnlyFile);
    EXPECT_EQ(test::ReadText(path), original);

    // A writable file in a read-only folder: no temporary file can be made
    // there, and the file is never rewritten in place.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // Read and search rights stay, so the file can still be reached and opened, but no new file
    // can be made in the folder.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const auto readOnlyFolder = AsUnprivilegedUser([this] { return Write(); });
    ASSERT_TRUE(readOnlyFolder.has_value());
    EXPECT_FALSE(*readOnlyFolder);
    EXPECT_EQ(test::ReadText(path), original);

    // And the same user may read it.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const auto read = AsUnprivilegedUser([this] { return Read() && values.box == 0; });
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read);
}

// ---- files that are not the window's to rewrite ----------------------------------

constexpr const char* kNotOurs = "not a MARBEK settings file (no [System], [Memory1], [Mirror1], "
                                 "[Memory2] or [Mirror2] section)";

// The failure path: defaults, the selector as it was.
void ExpectFailurePath(const SettingsReadResult& result, const SettingsValues& values,
                       const sMemory& mem1) {
    // Expects values.box to have been 2 before the read, so a test that repeats the read must set
    // it back first.
    EXPECT_FALSE(result.read);
    EXPECT_EQ(values.box, 2);
    ExpectDefaults(mem1);
}

TEST_F(Settings, LinkToAnotherProgramsFileLeavesBothAlone) {
    const std::string passwd = dir.File("passwd");
    // A file with real content of another format but none of the five sections. The test works on
    // a copy, and the link leads to that copy.
    fs::copy_file("/etc/passwd", passwd);
    const test::Bytes before = test::ReadBytes(passwd);
    fs::create_symlink(passwd, path);

    const SettingsReadResult result = ReadSettings(path, values, mem1, mem2);
    ExpectFailurePath(result, values, mem1);
    EXPECT_EQ(result.leftUnchanged, kNotOurs);
    EXPECT_FALSE(Write());
    EXPECT_EQ(test::ReadBytes(passwd), before);
    EXPECT_TRUE(fs::is_symlink(path));
}

// A link that leads nowhere, directly or through a second link, is not
// followed to make a file where it points.
TEST_F(Settings, DanglingLinkIsNotFollowedToMakeAFile) {
    fs::create_directory(dir.Path() / "elsewhere");
    const std::string made = dir.File("elsewhere/made.INI");
    for (const bool chained : {false, true}) {
        // Clears the links of the previous pass. fs::remove takes away a link itself and not its
        // target, and a name that does not exist is no error.
        fs::remove(path);
        fs::remove(dir.File("middle"));
        if (chained) {
            fs::create_symlink(made, dir.File("middle"));
            fs::create_symlink(dir.File("middle"), path);
        } else {
            fs::create_symlink(made, path);
        }
        values.box = 2;
        const SettingsReadResult result = ReadSettings(path, values, mem1, mem2);
        // A link without a target is a failure, not a missing file: the selector keeps its 2,
        // where a missing file would give 0.
        ExpectFailurePath(result, values, mem1);
        EXPECT_EQ(result.leftUnchanged, "a symbolic link to a missing file, which is not created");
        EXPECT_FALSE(Write());
        // The lower layer refuses on its own as well, so callers that do not go through
        // WriteSettings cannot create the target either.
        EXPECT_FALSE(os::ReplaceFile(path, "[System]\nBox=1\n"));
        EXPECT_FALSE(fs::exists(made)) << (chained ? "through two links" : "one link");
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
    }
}

// As a dotfile manager links it: through two links into a folder of its own.
TEST_F(Settings, LinkToOwnFileIsFollowedIntoItsFolder) {
    fs::create_directories(dir.Path() / "dotfiles" / "marbek");
    const std::string real = dir.File("dotfiles/marbek/marbek.INI");
    test::WriteText(real, "[System]\nBox=0\n");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    // Both links are relative, and each is resolved from its own folder: the path leads to
    // dotfiles/current.INI, and that one to dotfiles/marbek/marbek.INI.
    fs::create_symlink("marbek/marbek.INI", dir.File("dotfiles/current.INI"));
    fs::create_symlink("dotfiles/current.INI", path);

    const SettingsReadResult result = ReadSettings(path, values, mem1, mem2);
    EXPECT_TRUE(result.read);
    EXPECT_EQ(result.leftUnchanged, "");
    values.box = 3;
    ASSERT_TRUE(Write());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(dir.File("dotfiles/current.INI")));
    EXPECT_NE(test::ReadText(real).find("Box=3\n"), std::string::npos);
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The temporary file was made, and is gone, beside the file it replaced.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "dotfiles" / "marbek"),
                            fs::directory_iterator()),
              1);
}

// Root may write any file; the window still leaves one alone that no
// permission bit lets anyone write. Runs as whoever runs the tests.
TEST_F(Settings, FileWithoutWriteBitsIsReadAndLeftAlone) {
    const std::string original = "[System]\nBox=1\n";
    test::WriteText(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    const SettingsReadResult result = ReadSettings(path, values, mem1, mem2);
    // Success with a reason set: the values may be used, but a later write will leave the file
    // alone. The two fields of the result have to be looked at separately.
    EXPECT_TRUE(result.read);
    EXPECT_EQ(values.box, 1) << "its values are used";
    EXPECT_EQ(result.leftUnchanged, "no write permission");
    values.box = 3;
    EXPECT_FALSE(Write());
    EXPECT_EQ(test::ReadText(path), original);
}

TEST_F(Settings, RootKeepsTheOwnerGroupAndModeOfAUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNogroup = 65534;
    test::WriteText(path, "[System]\nBox=0\n");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(Write());
    // The struct keyword is needed because the function stat has the same name and hides the type.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNogroup);
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_NE(test::ReadText(path).find("Box=2\n"), std::string::npos);
}

// A user may write another user's file that grants them write permission,
// but cannot give the new file that owner: the file stays as it is.
TEST_F(Settings, UserLeavesAnotherUsersFileAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file of another user";
    }
    const std::string original = "[System]\nBox=1\n";
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    test::WriteText(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    // The conditions are evaluated while running as the other user, and a single bool comes back.
    // The file's mode 0666 would allow the write, so the ownership is the reason for the refusal.
    const auto refused = AsUnprivilegedUser([this] {
        return ReadSettings(path, values, mem1, mem2).leftUnchanged ==
                   "owned by another user or group, which a rewritten file would not keep" &&
               values.box == 1 && !Write();
    });
    ASSERT_TRUE(refused.has_value()) << "cannot switch to an unprivileged user";
    EXPECT_TRUE(*refused);
    EXPECT_EQ(test::ReadText(path), original);
}

// Files beyond the limit are not read at all: a sparse file of zero bytes
// that was read would be refused for its zero bytes instead. One limit holds
// for reading and writing: a file that a rewrite could take past it is read
// but left unchanged, so the window never writes a file it would then refuse.
struct SizeCase {
    const char* name;
    std::uintmax_t size;
    bool read;
    const char* leftUnchanged = ""; // for a file that is read
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsFileSize : public Settings, public testing::WithParamInterface<SizeCase> {};

TEST_P(SettingsFileSize, LargerThanTheLimitIsNotRead) {
    const SizeCase& c = GetParam();
    // The last character starts a comment, so the filling behind it is one long comment line and
    // the file stays valid settings.
    const std::string start = "[System]\nBox=3\n;";
    test::WriteText(path, start + std::string(std::min<std::uintmax_t>(c.size, kSettingsFileLimit) -
                                                  start.size(),
                                              'x'));
    // Up to the limit the file already has this size and nothing changes. Beyond it the file is
    // extended without writing data, so the 83 MB case costs hardly any disk space.
    fs::resize_file(path, c.size); // beyond the limit: a hole, which reads as zero bytes
    const SettingsReadResult result = ReadSettings(path, values, mem1, mem2);
    if (c.read) {
        // Both readable sizes give their values, but a file close to the limit is marked as not to
        // be rewritten, since the write adds missing keys and sections.
        EXPECT_TRUE(result.read);
        EXPECT_EQ(values.box, 3);
        EXPECT_EQ(result.leftUnchanged, c.leftUnchanged);
        const test::Bytes before = test::ReadBytes(path);
        values.box = 2;
        if (std::string(c.leftUnchanged).empty()) {
            ASSERT_TRUE(Write());
            // The result must stay within the limit that reading applies, or the next start would
            // refuse the window's own file.
            EXPECT_LE(fs::file_size(path), kSettingsFileLimit);
            EXPECT_TRUE(ReadSettings(path, values, mem1, mem2).read) << "read again";
        } else {
            EXPECT_FALSE(Write()) << "the file would grow past the limit";
            EXPECT_EQ(test::ReadBytes(path), before);
        }
        return;
    }
    ExpectFailurePath(result, values, mem1);
    EXPECT_EQ(result.leftUnchanged, "larger than 1 MB");
    EXPECT_FALSE(Write());
    EXPECT_EQ(fs::file_size(path), c.size);
    // Reads back the first bytes instead of the whole file; together with the unchanged size this
    // shows that the refused write did nothing.
    std::string head(start.size(), '\0');
    std::ifstream(path, std::ios::binary)
        .read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, start) << "left as it was";
}

// The second row leaves 16384 bytes free below the limit and is written; the first leaves none and
// is refused. One byte above the limit is enough for the file not to be read.
INSTANTIATE_TEST_SUITE_P(Sizes, SettingsFileSize,
                         testing::Values(SizeCase{"AtTheLimit", kSettingsFileLimit, true,
                                                  "a rewrite could take it past 1 MB"},
                                         SizeCase{"RoomForTheLongestRewrite",
                                                  kSettingsFileLimit - 16384, true},
                                         SizeCase{"OneByteMore", kSettingsFileLimit + 1, false},
                                         SizeCase{"EightyThreeMegabytes", 83U << 20U, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, NotesStayInTheFile) {
    // The note has neither an equals sign nor a comment sign, so it is no key and no comment, and
    // still has to survive the rewrite.
    test::WriteText(path, "[System]\nBox=0\nthe bench box is entry 2\n[Memory1]\nMem1Verify=1\n");
    ASSERT_TRUE(Write());
    const std::string text = test::ReadText(path);
    // Before the section that followed it, after the blank lines that SimpleIni puts between
    // sections.
    EXPECT_NE(text.find("Box=2\n\n\nthe bench box is entry 2\n[Memory1]\n"), std::string::npos)
        << text;
}

// ---- where the file lives -------------------------------------------------------

struct BesideCase {
    const char* executable; // relative to a writable temporary folder
    const char* settings;
};

void PrintTo(const BesideCase& c, std::ostream* out) {
    *out << c.executable;
}

class SettingsPathBeside : public testing::TestWithParam<BesideCase> {};

TEST_P(SettingsPathBeside, ReplacesTheExtension) {
    const test::TempDir dir;
    fs::create_directories(dir.Path() / "v1.2");
    EXPECT_EQ(SettingsPlaceFor(dir.File(GetParam().executable)).path,
              dir.File(GetParam().settings));
}

// Just the last extension is replaced: marbek.bin.x becomes marbek.bin.INI. The dot in the folder
// v1.2 does not count, and a name that merely begins with a dot has no extension, so .INI is
// appended.
INSTANTIATE_TEST_SUITE_P(Names, SettingsPathBeside,
                         testing::Values(BesideCase{"marbek", "marbek.INI"},
                                         BesideCase{"marbek.exe", "marbek.INI"},
                                         BesideCase{"marbek.bin.x", "marbek.bin.INI"},
                                         BesideCase{"v1.2/marbek", "v1.2/marbek.INI"},
                                         BesideCase{".marbek", ".marbek.INI"}));

// Keeps HOME and XDG_CONFIG_HOME as they were.
class SettingsPathFallback : public testing::Test {
  protected:
    SettingsPathFallback() { test::WriteText(dir.File("plain"), "x"); }

    const test::KeptEnvironment kept{"HOME", "XDG_CONFIG_HOME"};
    test::TempDir dir;
    // Folders this user cannot write, even as root: one that does not exist,
    // and a "folder" that is a regular file.
    std::string missingFolder = dir.File("nowhere/bin/marbek");
    std::string fileAsFolder = dir.File("plain/marbek.exe");
};

TEST_F(SettingsPathFallback, UsesXdgConfigHome) {
    const std::string xdg = dir.File("xdg");
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    EXPECT_EQ(SettingsPlaceFor(missingFolder).path, xdg + "/marbek/marbek.INI");
    EXPECT_TRUE(fs::is_directory(xdg + "/marbek")) << "the folder is made";
    EXPECT_EQ(SettingsPlaceFor(fileAsFolder).path, xdg + "/marbek/marbek.INI");

    // The path it gives is one a write can use.
    SettingsValues values{1};
    sMemory mem1;
    sMemory mem2;
    EXPECT_TRUE(WriteSettings(SettingsPlaceFor(missingFolder).path, values, mem1, mem2));
}

TEST_F(SettingsPathFallback, UsesHomeWhenXdgIsUnsetOrRelative) {
    const std::string home = dir.File("home");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsPlaceFor(missingFolder).path, home + "/.config/marbek/marbek.INI");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(SettingsPlaceFor(missingFolder).path, home + "/.config/marbek/marbek.INI");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(SettingsPlaceFor(missingFolder).path, home + "/.config/marbek/marbek.INI");
    EXPECT_TRUE(fs::is_directory(home + "/.config/marbek"));
}

// An installed window keeps its settings in the user's folder, whoever runs
// it: root may write /usr/bin, and once wrote /usr/bin/marbek.INI there.
TEST_F(SettingsPathFallback, InstalledProgramsKeepThemInTheUsersFolder) {
    const std::string xdg = dir.File("xdg");
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    fs::create_directory_symlink("/usr/bin", dir.File("usrbin"));
    for (const std::string& program :
         {std::string("/usr/bin/marbek"), std::string("/usr/local/bin/marbek"),
          std::string("/opt/marbek/bin/marbek"), std::string("/bin/marbek"),
          dir.File("usrbin/marbek")}) {
        EXPECT_EQ(SettingsPlaceFor(program).path, xdg + "/marbek/marbek.INI") << program;
    }
}

// A folder this user may write to but that another user owns (a shared
// tools folder) is not this user's to fill with settings files.
TEST_F(SettingsPathFallback, AFolderOfAnotherUserIsNotTheUsersOwn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const std::string xdg = dir.File("xdg");
    ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(SettingsPlaceFor(shared + "/marbek").path, xdg + "/marbek/marbek.INI");
    EXPECT_FALSE(fs::exists(shared + "/marbek.INI"));
}

// Without HOME and XDG_CONFIG_HOME an installed program has no place for its
// settings: never its program folder, which root could write (and once
// did, /usr/bin/marbek.INI); the line says where they would be and why not.
TEST_F(SettingsPathFallback, NoPlaceWithoutAHomeUnlessBesideTheUsersOwnProgram) {
    ::unsetenv("HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    for (const std::string& program :
         {std::string("/usr/bin/marbek"), std::string("/opt/marbek/bin/marbek"), missingFolder}) {
        const SettingsPlace place = SettingsPlaceFor(program);
        EXPECT_EQ(place.path, "") << program;
        const std::string folder = fs::path(program).parent_path().string();
        EXPECT_EQ(place.notKept,
                  "Settings not kept: they would be kept as marbek/marbek.INI in the user's "
                  "settings folder, but neither XDG_CONFIG_HOME (as an absolute path) nor HOME is "
                  "set, and " +
                      folder +
                      ", the program's folder, is not the user's own; this run starts "
                      "with the defaults")
            << program;
    }
    EXPECT_FALSE(fs::exists("/usr/bin/marbek.INI"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(SettingsPlaceFor("/usr/bin/marbek").path, "") << "a relative folder is none";

    // An unpacked build is the user's own: beside it, as always.
    const SettingsPlace own = SettingsPlaceFor(dir.File("marbek"));
    EXPECT_EQ(own.path, dir.File("marbek.INI"));
    EXPECT_EQ(own.notKept, "");
}

} // namespace
} // namespace marbek
