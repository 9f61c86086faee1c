// The ELF reader: executables linked by the machine's ld in every class and
// byte order, checked against objcopy's Intel HEX of the same file, and
// hand-made headers for what no linker writes.
#include "core/ElfReader.h"

#include "ReaderFixture.h"
#include "core/Crc16.h"
#include "core/HexReader.h"
#include "support/ElfFiles.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using test::Bytes;
using test::Counting;
using test::ElfLayout;
using test::ElfSegment;
using test::kElfPayloadAt;

class ElfReader : public test::ReaderFixture {
  protected:
    // Index 5 is the 64 KB type, as large as the image, so capacity plays no part unless a test
    // passes a smaller type.
    RecordLoadResult LoadBytes(const Bytes& file, int epromIndex = 5) {
        const std::string path = dir.File("rom.elf");
        test::WriteBytes(path, file);
        Name(path);
        return LoadElfFile(Image(), record, epromIndex);
    }
};

// --- files the linker writes ------------------------------------------------

class LinkedElf : public ElfReader, public testing::WithParamInterface<const char*> {};

TEST_P(LinkedElf, LoadsAtTheLoadAddressAsObjcopysHexDoes) {
    const Bytes payload = test::RandomBytes(20, 300);
    const std::string elf = dir.File("linked.elf");
    // Run at 0x8000, loaded at 0xE000 (the EPROM), 0x100 bytes of bss after it.
    const std::string failure = test::LinkElf(dir, payload, 0xE000, 0x8000, 0x100, GetParam(), elf);
    ASSERT_EQ(failure, "");
    const std::string hex = dir.File("linked.hex");
    const auto converted =
        test::RunCommand("objcopy -O ihex " + test::ShellQuote(elf) + " " + test::ShellQuote(hex));
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    Name(hex);
    ASSERT_EQ(LoadHexFile(Image(), record, 5).code, RecordResult::Ok);
    const Bytes fromHex = buffer;
    buffer.assign(kImageSize, kErasedByte);
    Name(elf);
    const RecordLoadResult result = LoadElfFile(Image(), record, 5);
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(buffer, fromHex);
    EXPECT_EQ(At(0xE000, payload.size()), payload);
    EXPECT_EQ(At(0xE000 + payload.size(), 0x100), Bytes(0x100, kErasedByte)); // bss: not loaded
    EXPECT_EQ(At(0x8000, 1), Bytes{kErasedByte});                             // nor the run address
    EXPECT_EQ(record.StartAddress, 0xE000U);
    EXPECT_EQ(record.ByteCount, payload.size());
    EXPECT_EQ(record.Crc16, Crc16Of(payload));
}

INSTANTIATE_TEST_SUITE_P(Formats, LinkedElf,
                         testing::Values("elf64-x86-64", "elf32-i386", "elf32-big", "elf64-big"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name, so the dashes of the format names must go.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A 68000-style ROM linked at 0xFC0000: past the image without a base, and
// the segments after the first are read for where the data lies only.
TEST_F(ElfReader, PastTheImageTheSpanNamesTheBase) {
    const std::string elf = dir.File("high.elf");
    ASSERT_EQ(
        test::LinkElf(dir, test::RandomBytes(21, 4096), 0xFC0000, 0xFC0000, 0, "elf32-big", elf),
        "");
    Name(elf);
    const RecordLoadResult result = LoadElfFile(Image(), record, 4); // a 27256
    EXPECT_EQ(result.code, RecordResult::PastEnd);
    ASSERT_TRUE(result.pastEnd.any);
    EXPECT_EQ(result.pastEnd.first, 0xFC0000U);
    EXPECT_EQ(result.pastEnd.last, 0xFC0FFFU);
    EXPECT_EQ(result.pastEnd.fittingBase, 0xFC0000U);

    ElfLayout two;
    two.segments = {{1, kElfPayloadAt, 0x20000, 16, 16, 0}, {1, kElfPayloadAt, 0x23000, 16, 16, 0}};
    two.payload = Counting(16);
    const RecordLoadResult both = LoadBytes(MakeElf(two), 4);
    EXPECT_EQ(both.code, RecordResult::PastEnd);
    EXPECT_EQ(both.pastEnd.first, 0x20000U);
    EXPECT_EQ(both.pastEnd.last, 0x2300FU);
    EXPECT_EQ(both.pastEnd.fittingBase, 0x20000U);
}

TEST_F(ElfReader, ObjectFileHasNoLoadableSegment) {
    const std::string blob = dir.File("blob.bin");
    const std::string object = dir.File("blob.o");
    test::WriteBytes(blob, Counting(64));
    for (const std::string format : {"elf32-big", "elf64-x86-64"}) {
        const auto made = test::RunCommand("objcopy -I binary -O " + format + " " +
                                           test::ShellQuote(blob) + " " + test::ShellQuote(object));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        Name(object);
        const RecordLoadResult result = LoadElfFile(Image(), record, 5);
        EXPECT_EQ(result.code, RecordResult::NoData) << format;
        EXPECT_EQ(result.fault.kind, LoadFaultKind::ElfNoLoadableSegment) << format;
        EXPECT_EQ(buffer, Bytes(kImageSize, kErasedByte));
    }
}

// --- hand-made headers --------------------------------------------------------

struct ElfCase {
    const char* name;
    ElfLayout layout;
    RecordResult code;
    // Stays None for RECORD_PAST_END, where the code alone tells what happened.
    LoadFaultKind fault;
    std::uint32_t start; // the span the record describes afterwards
    std::uint32_t count;
};

void PrintTo(const ElfCase& c, std::ostream* out) {
    *out << c.name;
}

// Builds a segment of type 1, the loadable kind. A memsz of 0 stands for "same as filesz", so a
// bss-only segment is written with filesz 0 and an explicit memsz.
ElfSegment Load(std::uint64_t offset, std::uint64_t paddr, std::uint64_t filesz,
                std::uint64_t memsz = 0) {
    return {1, offset, paddr, filesz, memsz == 0 ? filesz : memsz, 0};
}

// The payload counts up from 0, so a byte found in the image tells which file position it came
// from.
ElfLayout Layout(bool is64, bool big, std::vector<ElfSegment> segments, std::size_t payload = 256) {
    ElfLayout layout;
    layout.is64 = is64;
    layout.bigEndian = big;
    layout.segments = std::move(segments);
    layout.payload = Counting(payload);
    return layout;
}

// Works on its own copy of the layout, so a table row can spoil one header field in place without
// touching another row.
template <typename Change> ElfLayout With(ElfLayout layout, Change change) {
    change(layout);
    return layout;
}

// File offset of the first payload byte: a segment at P + 16 starts with payload byte 16.
constexpr std::uint64_t P = kElfPayloadAt;

class ElfCases : public ElfReader, public testing::WithParamInterface<ElfCase> {};

// The checksum is expected over the whole described span in the buffer, erased gaps included. An
// ELF file has no lines, so badLine stays 0 whatever the fault.
TEST_P(ElfCases, CodeFaultAndDescribedSpan) {
    const ElfCase& c = GetParam();
    const RecordLoadResult result = LoadBytes(test::MakeElf(c.layout));
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.fault.kind, c.fault);
    EXPECT_EQ(result.badLine, 0U);
    EXPECT_EQ(record.StartAddress, c.start);
    EXPECT_EQ(record.ByteCount, c.count);
    EXPECT_EQ(record.Crc16, Crc16Of(std::span(buffer).subspan(c.start, c.count)));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ElfCases,
    testing::Values(
        ElfCase{"TwoSegments32BitBigEndian",
                Layout(false, true, {Load(P, 0x1000, 16), Load(P + 16, 0x2000, 16)}),
                RecordResult::Ok, LoadFaultKind::None, 0x1000, 0x1010},
        ElfCase{"OnlyLoadSegmentsWithFileBytes",
                Layout(true, false,
                       {{4, P, 0x0100, 16, 16, 0}, Load(P, 0x3000, 0, 64), Load(P, 0x2000, 8)}),
                RecordResult::Ok, LoadFaultKind::None, 0x2000, 8},
        ElfCase{"NoProgramHeaders", Layout(true, false, {}), RecordResult::NoData,
                LoadFaultKind::ElfNoLoadableSegment, 0, 0},
        ElfCase{"OnlyBss", Layout(false, false, {Load(P, 0x1000, 0, 0x100)}), RecordResult::NoData,
                LoadFaultKind::ElfNoLoadableSegment, 0, 0},
        ElfCase{"OffsetPastTheFile", Layout(false, false, {Load(P + 0x1000, 0x1000, 16)}),
                RecordResult::BadRecord, LoadFaultKind::ElfSegmentPastFile, 0, 0},
        ElfCase{"SizePastTheFileAfterAGoodSegment",
                Layout(false, false, {Load(P, 0x1000, 16), Load(P, 0x2000, 257)}),
                RecordResult::BadRecord, LoadFaultKind::ElfSegmentPastFile, 0x1000, 16},
        ElfCase{"Size2To32", Layout(true, false, {Load(P, 0, 0x100000000)}),
                RecordResult::BadRecord, LoadFaultKind::ElfSegmentPastFile, 0, 0},
        ElfCase{"OffsetNear2To64", Layout(true, false, {Load(0xFFFFFFFFFFFFFFF0, 0, 0x20)}),
                RecordResult::BadRecord, LoadFaultKind::ElfSegmentPastFile, 0, 0},
        ElfCase{"AddressNear2To64", Layout(true, true, {Load(P, 0xFFFFFFFFFFFFFFF0, 0x20)}),
                RecordResult::PastEnd, LoadFaultKind::None, 0, 0},
        ElfCase{"PastTheTopAfterAGoodSegment",
                Layout(false, false, {Load(P, 0x0100, 4), Load(P, 0xFFF0, 17)}),
                RecordResult::PastEnd, LoadFaultKind::None, 0x0100, 4},
        ElfCase{"UpToTheTop", Layout(false, false, {Load(P, 0xFF00, 256)}), RecordResult::Ok,
                LoadFaultKind::None, 0xFF00, 256},
        ElfCase{"MoreThanTheImage", Layout(true, false, {Load(P, 0, 0x10001)}, 0x10001),
                RecordResult::PastEnd, LoadFaultKind::None, 0, 0},
        ElfCase{"ProgramHeadersPastTheFile",
                With(Layout(false, false, {Load(P, 0, 4)}), [](ElfLayout& s) { s.phnum = 60; }),
                RecordResult::BadRecord, LoadFaultKind::ElfProgramHeadersCut, 0, 0},
        ElfCase{"ProgramHeaderTableOffsetPastTheFile",
                With(Layout(true, false, {Load(P, 0, 4)}),
                     [](ElfLayout& s) { s.phoff = 0xFFFFFFFFFFFFFF00; }),
                RecordResult::BadRecord, LoadFaultKind::ElfProgramHeadersCut, 0, 0},
        ElfCase{"ProgramHeaderTooSmall",
                With(Layout(true, false, {Load(P, 0, 4)}), [](ElfLayout& s) { s.phentsize = 32; }),
                RecordResult::BadRecord, LoadFaultKind::ElfProgramHeaderSize, 0, 0},
        ElfCase{"LargerProgramHeadersAreStepped",
                With(Layout(false, false, {Load(P, 0x10, 4), Load(P + 4, 0x20, 4)}),
                     [](ElfLayout& s) { s.phentsize = 40; }),
                RecordResult::Ok, LoadFaultKind::None, 0x10, 0x14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElfReader, OverlappingSegmentsAreAnOverlapFindingAndTheLastStays) {
    const auto result = LoadBytes(
        test::MakeElf(Layout(false, false, {Load(P, 0x100, 16), Load(P + 32, 0x108, 16)})));
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(result.overlap.bytes, 8U);
    EXPECT_EQ(result.overlap.first, 0x108U);
    EXPECT_EQ(At(0x100, 8), Counting(8));
    EXPECT_EQ(At(0x108, 16), Counting(16, 32));
}

// A base of 0 still leaves the image 64 KB: a segment longer than that
// reaches past its end (result 2), as without a base; it does not lie
// outside the EPROM (result 7), which would send the user to the base.
TEST_F(ElfReader, SegmentOver64KWithBaseZeroReachesPastTheEnd) {
    record.BaseAddress = 0;
    const auto result =
        LoadBytes(test::MakeElf(Layout(true, false, {Load(P, 0, 0x10001)}, 0x10001)), 6);
    EXPECT_EQ(result.code, RecordResult::PastEnd);
    EXPECT_EQ(record.ByteCount, 0U);
}

TEST_F(ElfReader, CapacityAndAboveTheEpromAsForAHexFile) {
    // 0x2001 bytes do not fit a 2764.
    const ElfLayout wide = Layout(false, false, {Load(P, 0, 1), Load(P, 0x2000, 1)});
    EXPECT_EQ(LoadBytes(test::MakeElf(wide), 2).code, RecordResult::OverCapacity);
    const auto high = LoadBytes(test::MakeElf(Layout(false, false, {Load(P, 0xE000, 16)})), 2);
    EXPECT_EQ(high.code, RecordResult::Ok);
    EXPECT_TRUE(high.aboveEprom.any);
    EXPECT_EQ(high.aboveEprom.first, 0xE000U);
}

TEST_F(ElfReader, BrokenHeaders) {
    const Bytes good = test::MakeElf(Layout(true, false, {Load(P, 0, 4)}));
    struct Case {
        const char* name;
        Bytes file;
        LoadFaultKind fault;
    };
    Bytes badClass = good;
    badClass[4] = 3;
    Bytes badOrder = good;
    badOrder[5] = 0;
    const Case cases[] = {
        {"Empty", {}, LoadFaultKind::ElfNotElf},
        {"Text", Bytes{':', '0', '0'}, LoadFaultKind::ElfNotElf},
        {"MagicOnly", Bytes(good.begin(), good.begin() + 4), LoadFaultKind::ElfHeaderCut},
        {"CutInsideTheHeader", Bytes(good.begin(), good.begin() + 60), LoadFaultKind::ElfHeaderCut},
        {"Class3", badClass, LoadFaultKind::ElfClass},
        {"ByteOrder0", badOrder, LoadFaultKind::ElfByteOrder},
    };
    for (const Case& c : cases) {
        const RecordLoadResult result = LoadBytes(c.file);
        EXPECT_EQ(result.code, RecordResult::BadRecord) << c.name;
        EXPECT_EQ(result.fault.kind, c.fault) << c.name;
        EXPECT_FALSE(result.ended) << c.name;
    }
    EXPECT_EQ(buffer, Bytes(kImageSize, kErasedByte));
}

TEST_F(ElfReader, UnopenableFileGivesResult4AndChangesNothingElse) {
    record.StartAddress = 0x1234;
    record.ByteCount = 99;
    Name(dir.File("missing.elf"));
    EXPECT_EQ(LoadElfFile(Image(), record, 2).code, RecordResult::NotOpen);
    EXPECT_EQ(record.StartAddress, 0x1234U);
    EXPECT_EQ(record.ByteCount, 99U);
    EXPECT_EQ(record.EpromType, 3U);
    Name(dir.Path().string()); // a folder
    EXPECT_EQ(LoadElfFile(Image(), record, 2).code, RecordResult::NotOpen);
    EXPECT_EQ(buffer, Bytes(kImageSize, kErasedByte));
}

} // namespace
} // namespace marbek
