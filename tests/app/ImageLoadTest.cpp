#include "app/ImageLoad.h"

#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace marbek {
namespace {

using test::Bytes;
using Strings = std::vector<std::string>;

TEST(ReaderForPath, PicksTheReaderByExtensionInAnyCase) {
    const std::pair<const char*, ReaderKind> cases[] = {
        {"ROM.HEX", ReaderKind::IntelHex},
        {"/a/b/rom.Hex", ReaderKind::IntelHex},
        {"rom.ihx", ReaderKind::IntelHex},
        {"rom.BIN", ReaderKind::Binary},
        {"x.hex.bin", ReaderKind::Binary},
        {"rom.txt", ReaderKind::None},
        {"rom", ReaderKind::None},
        {"dir.hex/rom", ReaderKind::None},
        {"rom.hexx", ReaderKind::None},
        {"rom.s19", ReaderKind::MotorolaSrec},
        {"ROM.S28", ReaderKind::MotorolaSrec},
        {"rom.S37", ReaderKind::MotorolaSrec},
        {"rom.SRec", ReaderKind::MotorolaSrec},
        {"rom.mot", ReaderKind::MotorolaSrec},
        {"rom.s", ReaderKind::None},
        {"rom.s1", ReaderKind::None},
        {"rom.s190", ReaderKind::None},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(ReaderForPath(path), kind) << path;
    }
}

class ImageLoad : public testing::Test {
  protected:
    ImageLoad() : buffer(kImageSize, kErasedByte) {}

    LoadReport Load(const std::string& path, LoadOptions options = {}) {
        return LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 2},
                             options);
    }

    test::TempDir dir;
    Bytes buffer;
    sMemory record;
};

TEST_F(ImageLoad, GoodHexFile) {
    const std::string path = dir.File("rom.hex");
    test::WriteText(path, ":0400100001020304E2\n:00000001FF\n");
    const LoadReport report = Load(path);
    EXPECT_EQ(report.lines,
              (Strings{"Filename: rom.hex", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4"}));
    EXPECT_TRUE(report.Loaded());
    EXPECT_TRUE(report.redrawDump);
    EXPECT_EQ(record.FileName, path);
    EXPECT_EQ(record.ImageNo, 2U);
}

TEST_F(ImageLoad, HexFileThatDoesNotOpen) {
    record.ByteCount = 77;
    const std::string path = dir.File("gone.HEX");
    const LoadReport report = Load(path, {5, "0", false});
    EXPECT_EQ(report.lines, (Strings{"Filename: gone.HEX", "result 4", "File not Open",
                                     "CRC16: 0x0000", "Bytes loaded: 77"}));
    EXPECT_FALSE(report.Loaded());
    EXPECT_FALSE(report.redrawDump);
    EXPECT_EQ(record.ImageNo, 2U);
    // With the buffer erased first, the dump must show the erased buffer.
    EXPECT_TRUE(Load(path, {5, "0", true}).redrawDump);
}

TEST_F(ImageLoad, BadRecordLineFollowsTheResult) {
    const std::string path = dir.File("bad.ihx");
    test::WriteText(path, ":0400100001020304E2\r\n:0400100001020304E3\r\n");
    EXPECT_EQ(Load(path).lines, (Strings{"Filename: bad.ihx", "result 6", "Bad record in line 2",
                                         "CRC16: 0x0FA1", "Bytes loaded: 4"}));
}

TEST_F(ImageLoad, BinaryFileAtAnOffset) {
    const std::string path = dir.File("rom.bin");
    test::WriteBytes(path, {1, 2, 3, 4});
    const LoadReport report = Load(path, {0, "$10", true});
    EXPECT_EQ(report.lines,
              (Strings{"Filename: rom.bin", "result 0", "CRC16: 0x0FA1", "Bytes loaded: 4"}));
    EXPECT_TRUE(report.Loaded());
    EXPECT_EQ(record.StartAddress, 0x10U);
}

TEST_F(ImageLoad, OffsetThatIsNotANumberStopsTheLoad) {
    const std::string path = dir.File("rom.bin");
    test::WriteBytes(path, {1, 2, 3, 4});
    const LoadReport report = Load(path, {5, "1O0", true});
    EXPECT_EQ(report.lines, Strings{"Filename: rom.bin"});
    EXPECT_EQ(report.error, "'1O0' ist kein gültiger Integerwert");
    EXPECT_EQ(report.outcome, LoadOutcome::NotRun);
    EXPECT_FALSE(report.redrawDump);
    EXPECT_EQ(record.FileName, path);
    EXPECT_EQ(record.ImageNo, 0U);
}

TEST_F(ImageLoad, UnknownExtensionLoadsNothingButSetsTheImage) {
    record.FileName = "/old/rom.hex";
    buffer[5] = 0x12;
    const LoadReport report = Load(dir.File("notes.txt"));
    EXPECT_EQ(report.lines, Strings{"Filename: notes.txt"});
    EXPECT_EQ(report.reader, ReaderKind::None);
    EXPECT_EQ(record.FileName, "/old/rom.hex");
    EXPECT_EQ(buffer[5], 0x12);
    EXPECT_EQ(record.ImageNo, 2U);
}

TEST_F(ImageLoad, SwitchEntriesLoadNothing) {
    const std::string path = dir.File("rom.bin");
    test::WriteBytes(path, {1});
    const LoadReport report = LoadImageFile(path, std::nullopt, {});
    EXPECT_EQ(report.lines, Strings{"Filename: rom.bin"});
    EXPECT_EQ(report.outcome, LoadOutcome::NotRun);
}

TEST_F(ImageLoad, ClearMemoryDecidesWhetherOldBytesStay) {
    const std::string path = dir.File("short.bin");
    test::WriteBytes(path, {0xAA});
    for (const bool clear : {false, true}) {
        buffer.assign(kImageSize, 0x11);
        ASSERT_TRUE(Load(path, {5, "0", clear}).Loaded());
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[1], clear ? 0xFF : 0x11);
    }
}

TEST_F(ImageLoad, LongPathsAreKeptWhole) {
    std::string name(200, 'a');
    const std::string sub = dir.File(name);
    std::filesystem::create_directory(sub);
    const std::string path = sub + "/" + name + ".bin";
    test::WriteBytes(path, {9});
    ASSERT_GT(path.size(), 400U);
    EXPECT_TRUE(Load(path).Loaded());
    EXPECT_EQ(record.FileNameBuf(), path);
}

} // namespace
} // namespace marbek

namespace marbek {
namespace {

// Each reader's result codes mapped to the one outcome, the "result N" line
// that keeps the reader's own number, whether the load is sent, and the
// problem a user is told.
struct OutcomeCase {
    const char* name;
    const char* file; // "" for a file that is not there
    std::string content;
    int epromItemIndex;
    LoadOutcome outcome;
    const char* resultLine; // "" for none
    bool worthSending;
    const char* problemEnd; // how LoadProblemText ends; "" for no problem
};

void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr int k2716 = 0;
constexpr int k27512 = 5;

class LoadOutcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(LoadOutcomes, MapEachReaderCode) {
    const OutcomeCase& c = GetParam();
    test::TempDir dir;
    std::string path = dir.File(*c.file != '\0' ? c.file : "absent.hex");
    if (*c.file != '\0') {
        test::WriteText(path, c.content);
    }
    Bytes buffer(kImageSize, kErasedByte);
    sMemory record;
    LoadOptions options;
    options.epromItemIndex = c.epromItemIndex;
    const LoadReport report =
        LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1}, options);
    EXPECT_EQ(report.outcome, c.outcome);
    const bool hasResult =
        std::find(report.lines.begin(), report.lines.end(), c.resultLine) != report.lines.end();
    EXPECT_TRUE(*c.resultLine == '\0' || hasResult) << testing::PrintToString(report.lines);
    EXPECT_EQ(report.WorthSending(), c.worthSending);
    const std::string problem = LoadProblemText(report, path);
    EXPECT_TRUE(problem.ends_with(c.problemEnd)) << problem;
    EXPECT_EQ(problem.empty(), *c.problemEnd == '\0') << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LoadOutcomes,
    testing::Values(
        OutcomeCase{"HexGood", "rom.hex", ":0400100001020304E2\n:00000001FF\n", k27512,
                    LoadOutcome::Good, "result 3", true, ""},
        OutcomeCase{"HexNoData", "rom.hex", ":00000001FF\n", k27512, LoadOutcome::NoData,
                    "result 0", false, "rom.hex: no data"},
        OutcomeCase{"HexOverCapacity", "rom.hex", ":0100000055AA\n:01100000559A\n:00000001FF\n",
                    k2716, LoadOutcome::OverCapacity, "result 1", true,
                    "rom.hex: the data's span exceeds the EPROM"},
        OutcomeCase{"HexPastEnd", "rom.hex", ":02FFFF00AABB9B\n:00000001FF\n", k27512,
                    LoadOutcome::PastEnd, "result 2", false,
                    "rom.hex: a record reaches past 0xFFFF; reading stopped there"},
        OutcomeCase{"HexNotOpened", "", "", k27512, LoadOutcome::NotOpened, "result 4", false,
                    ": No such file or directory"},
        OutcomeCase{"HexBadRecord", "rom.hex", ":0400100001020304E2\nxyz\n:00000001FF\n", k27512,
                    LoadOutcome::BadRecord, "result 6", false, "rom.hex: bad record in line 2"},
        OutcomeCase{"SrecGood", "rom.s19", "S107001001020304DE\nS9030000FC\n", k27512,
                    LoadOutcome::Good, "result 3", true, ""},
        OutcomeCase{"SrecNoData", "rom.s19", "S9030000FC\n", k27512, LoadOutcome::NoData,
                    "result 0", false, "rom.s19: no data"},
        OutcomeCase{"BinGood", "rom.bin", "1234", k27512, LoadOutcome::Good, "result 0", true, ""},
        OutcomeCase{"BinEmpty", "rom.bin", "", k27512, LoadOutcome::Good, "result 0", false,
                    "rom.bin: no data"},
        OutcomeCase{"BinTooLarge", "rom.bin", std::string(kImageSize + 1, 'x'), k27512,
                    LoadOutcome::TooLarge, "result 2", false, "rom.bin: larger than 64 KB"},
        OutcomeCase{"BinOverCapacity", "rom.bin", std::string(4096, 'x'), k2716,
                    LoadOutcome::OverCapacity, "result 5", true,
                    "rom.bin: offset + size exceeds the EPROM or the 64 KB image"},
        OutcomeCase{"UnknownType", "rom.txt", "1234", k27512, LoadOutcome::NotRun, "", false,
                    "rom.txt: unknown file type (expected .hex, .ihx, .s19, .s28, .s37, .srec, "
                    ".mot or .bin)"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek
