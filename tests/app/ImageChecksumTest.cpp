// A checksum written into a loaded image, against srec_cat's checksum filters
// over the same image filled with 0xFF: every kind, both byte orders, the
// whole EPROM and ranges that leave the checksum out or hold it inside.
#include "app/ImageChecksum.h"

#include "app/ImageInfo.h"
#include "app/ImageLoad.h"
#include "core/Checksum.h"
#include "core/Crc16.h"
#include "core/EpromTypes.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;
using Strings = std::vector<std::string>;

constexpr int k2764 = 2; // the EPROM type box's item
constexpr std::uint32_t kEpromSize = 8192;

struct SrecCase {
    const char* request; // as --checksum takes it
    const char* filter;  // srec_cat's filter, its address and arguments after it
};

void PrintTo(const SrecCase& c, std::ostream* out) {
    *out << c.request;
}

// srec_cat's CRC-16 filter gives CRC-16/ARC with these modifiers: seed 0,
// the bits of each byte lowest first, polynomial 0x8005.
#define ARC " -xmodem -least-to-most -poly 0x8005"

const SrecCase kSrecCases[] = {
    {"sum8@0x1FFF", "-checksum-positive-b-e 0x1FFF 1 1"},
    {"sum16@0x1FFE", "-checksum-positive-b-e 0x1FFE 2 1"},
    {"sum16-le@0x1FFE", "-checksum-positive-l-e 0x1FFE 2 1"},
    {"sum32@0x1FFC", "-checksum-positive-b-e 0x1FFC 4 1"},
    {"sum32-le@0x1FFC", "-checksum-positive-l-e 0x1FFC 4 1"},
    {"neg8@0x1FFF", "-checksum-negative-b-e 0x1FFF 1 1"},
    {"neg16@0x1FFE", "-checksum-negative-b-e 0x1FFE 2 1"},
    {"neg16-le@0x1FFE", "-checksum-negative-l-e 0x1FFE 2 1"},
    {"neg32@0x1FFC", "-checksum-negative-b-e 0x1FFC 4 1"},
    {"neg32-le@0x1FFC", "-checksum-negative-l-e 0x1FFC 4 1"},
    {"not8@0x1FFF", "-checksum-bitnot-b-e 0x1FFF 1 1"},
    {"not16@0x1FFE", "-checksum-bitnot-b-e 0x1FFE 2 1"},
    {"not16-le@0x1FFE", "-checksum-bitnot-l-e 0x1FFE 2 1"},
    {"not32@0x1FFC", "-checksum-bitnot-b-e 0x1FFC 4 1"},
    {"not32-le@0x1FFC", "-checksum-bitnot-l-e 0x1FFC 4 1"},
    {"crc16@0x1FFE", "-crc16-b-e 0x1FFE" ARC},
    {"crc16-le@0x1FFE", "-crc16-l-e 0x1FFE" ARC},
    {"crc32@0x1FFC", "-crc32-b-e 0x1FFC"},
    {"crc32-le@0x1FFC", "-crc32-l-e 0x1FFC"},
    // A range that leaves the checksum out, below and above it.
    {"neg8@0x0000:0x0001-0x1FFF", "-checksum-negative-b-e 0x0000 1 1"},
    {"sum16@0x1FF0:0x0000-0x0FFF", "-checksum-positive-b-e 0x1FF0 2 1"},
    {"crc32-le@0x1000:0x0040-0x0FFF", "-crc32-l-e 0x1000"},
    {"not16-le@0x0010:0x0800-0x1FFF", "-checksum-bitnot-l-e 0x0010 2 1"},
    // The checksum inside its range, over file data: its own bytes do not count.
    {"crc16@0x0080:0x0000-0x0FFF", "-crc16-b-e 0x0080" ARC},
    {"neg32@0x0804", "-checksum-negative-b-e 0x0804 4 1"},
};

#undef ARC

class SrecCatChecksum : public testing::TestWithParam<SrecCase> {
  protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        // Data and gaps: text at 0x0000, a ramp at 0x0800, a few bytes of
        // 0x00 at 0x1800.
        const std::string command =
            "srec_cat -generate 0x0000 0x0100 -repeat-string 'MARBEK checksum ' "
            "-generate 0x0800 0x0A37 -repeat-data 0x01 0x23 0x45 0x67 0x89 0xAB 0xCD 0xEF 0xFE "
            "-generate 0x1800 0x1804 -constant 0x00 -o " +
            ShellQuote(File()) + " -intel";
        ASSERT_EQ(test::RunCommand(command).exitCode, 0) << command;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::string File() { return dir->File("rom.hex"); }

    // The whole EPROM as srec_cat makes it: the file filled with 0xFF, the
    // checksum computed over the range (its own bytes taken out) and put
    // over the image.
    static Bytes Expected(const ChecksumRequest& request, const char* filter) {
        const AddressRange range = ChecksumRange(request, kEpromSize);
        const std::string filled =
            ShellQuote(File()) + " -intel -fill 0xFF 0 " + std::to_string(kEpromSize);
        const std::string own =
            std::to_string(request.address) + " " + std::to_string(request.address + request.width);
        const std::string out = dir->File("expected.bin");
        const std::string command = "srec_cat '(' " + filled + " -crop " +
                                    std::to_string(range.first) + " " +
                                    std::to_string(range.last + 1) + " -exclude " + own + " " +
                                    filter + " -crop " + own + " ')' " + filled + " -exclude " +
                                    own + " -o " + ShellQuote(out) + " -binary 2>/dev/null";
        EXPECT_EQ(test::RunCommand(command).exitCode, 0) << command;
        return test::ReadBytes(out);
    }

    static test::TempDir* dir;
};

test::TempDir* SrecCatChecksum::dir = nullptr;

TEST_P(SrecCatChecksum, GivesSrecCatsImage) {
    const auto request = ParseChecksumText(GetParam().request);
    ASSERT_TRUE(request);
    sMemory record;
    Bytes buffer(kImageSize, 0x00);
    LoadOptions options{k2764, "0", true};
    options.checksum = request;
    const LoadReport report =
        LoadImageFile(File(), ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1}, options);
    ASSERT_TRUE(report.Loaded()) << report.lines.back();
    ASSERT_TRUE(report.checksum);

    const Bytes expected = Expected(*request, GetParam().filter);
    ASSERT_EQ(expected.size(), kEpromSize);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()))
        << "first difference at "
        << std::mismatch(expected.begin(), expected.end(), buffer.begin()).first - expected.begin();
    EXPECT_EQ(report.checksum->value,
              ReadChecksumBytes(ConstImageSpan(buffer.data(), kImageSize), *request));
    // The send covers the range and the checksum, gaps and all.
    const AddressRange range = ChecksumRange(*request, kEpromSize);
    EXPECT_LE(record.StartAddress, std::min(range.first, request->address));
    EXPECT_GE(record.StartAddress + record.ByteCount,
              std::max(range.last + 1, request->address + request->width));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SrecCatChecksum, testing::ValuesIn(kSrecCases));

// One image loaded with a checksum: its lines, record and buffer.
struct Loaded {
    sMemory record;
    Bytes buffer = Bytes(kImageSize, 0x00);
    LoadReport report;

    Loaded(const std::string& path, const std::string& request, int item = k2764,
           std::uint32_t lanes = 1) {
        LoadOptions options{item, "0", true};
        options.checksum = ParseChecksumText(request);
        options.lanes = lanes;
        report = LoadImageFile(path, Slot(), options);
    }
    ImageSlot Slot() { return ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1}; }
};

class ImageChecksum : public testing::Test {
  protected:
    std::string Hex(const std::string& records) const {
        const std::string path = dir.File("rom.hex");
        test::WriteText(path, records + ":00000001FF\n");
        return path;
    }
    test::TempDir dir;
};

TEST_F(ImageChecksum, LineFollowsTheLoadLinesAndTheSpanGrows) {
    // Two bytes, 0x01 0x02, at 0x0010.
    Loaded loaded(Hex(":020010000102EB\n"), "neg8@0x1FFF");
    const Strings& lines = loaded.report.lines;
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[2], "CRC16: 0x" + test::HexWord(Crc16Of(std::vector<std::uint8_t>{1, 2})));
    EXPECT_EQ(lines[3], "Bytes loaded: 2");
    // 8189 erased bytes and 1 + 2: 8189 x 0xFF + 3 is 0x06 modulo 256, negated 0xFA.
    EXPECT_EQ(lines[4], "Checksum neg8 0xFA written at 0x1FFF (over 0x0000-0x1FFE)");
    EXPECT_EQ(loaded.record.StartAddress, 0U);
    EXPECT_EQ(loaded.record.ByteCount, kEpromSize);
    EXPECT_EQ(loaded.record.Crc16, Crc16Of(std::span(loaded.buffer).first(kEpromSize)));
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kEpromSize; ++i) {
        sum += loaded.buffer[i];
    }
    EXPECT_EQ(sum & 0xFF, 0U) << "a PC option ROM's sum";
}

TEST_F(ImageChecksum, RangeOutsideTheFileWidensTheSpanBothWays) {
    Loaded loaded(Hex(":020010000102EB\n"), "sum16-le@0x0100:0x0008-0x0011");
    EXPECT_EQ(loaded.report.lines[4],
              "Checksum sum16-le 0x07FB written at 0x0100 (over 0x0008-0x0011)");
    EXPECT_EQ(loaded.record.StartAddress, 0x0008U);
    EXPECT_EQ(loaded.record.ByteCount, 0x0102U - 0x0008U);
    EXPECT_EQ(loaded.buffer[0x100], 0xFB);
    EXPECT_EQ(loaded.buffer[0x101], 0x07);
}

TEST_F(ImageChecksum, InsideItsRangeTheLineShowsBothParts) {
    Loaded loaded(Hex(":020010000102EB\n"), "sum8@0x0011:0x0010-0x0020");
    EXPECT_EQ(loaded.report.lines[4],
              "Checksum sum8 0xF2 written at 0x0011 (over 0x0010 and 0x0012-0x0020)");
    // The file's 0x02 at 0x0011 was data: it is named.
    ASSERT_EQ(loaded.report.lines.size(), 6U);
    EXPECT_EQ(loaded.report.lines[5], "Warning: the checksum at 0x0011 replaces 0x02 loaded there");
}

TEST_F(ImageChecksum, OnlyOtherDataAtTheAddressIsWarnedOf) {
    // The file already holds the checksum its data gives (a fixed image
    // loaded again), or erased bytes there: nothing is lost.
    Loaded first(Hex(":020010000102EB\n"), "sum16@0x0012:0x0010-0x0011");
    EXPECT_EQ(first.report.lines.size(), 5U);
    Loaded again(Hex(":0400100001020003E6\n"), "sum16@0x0012:0x0010-0x0011");
    EXPECT_EQ(again.report.lines.size(), 5U) << again.report.lines.back();
}

TEST_F(ImageChecksum, AFileThatIsNotSentGetsNone) {
    const std::string hex = dir.File("bad.hex");
    test::WriteText(hex, ":020010000102EC\n:00000001FF\n"); // a wrong record checksum
    Loaded bad(hex, "neg8@0x1FFF");
    EXPECT_FALSE(bad.report.checksum);
    EXPECT_EQ(bad.buffer[0x1FFF], 0xFF) << "erased, as the load left it";
}

TEST_F(ImageChecksum, ThatDoesNotFitStopsTheLoadBeforeReading) {
    Loaded loaded(Hex(":020010000102EB\n"), "neg16@0x1FFF");
    ASSERT_TRUE(loaded.report.error);
    EXPECT_EQ(*loaded.report.error, "Checksum neg16@0x1FFF: its 2 bytes from 0x1FFF reach past "
                                    "the 2764's last address 0x1FFF");
    EXPECT_EQ(loaded.report.lines, Strings{"Filename: rom.hex"});
    EXPECT_EQ(loaded.record.ImageNo, 0U);
    EXPECT_TRUE(std::all_of(loaded.buffer.begin(), loaded.buffer.end(),
                            [](std::uint8_t b) { return b == 0x00; }));
}

TEST_F(ImageChecksum, WithLanesItCoversTheWholeImageBeforeItIsDealt) {
    // Two 2764s of a 16-bit target: 16 KB, the checksum at its top.
    Loaded loaded(Hex(":020010000102EB\n"), "sum16@0x3FFE", k2764, 2);
    EXPECT_EQ(loaded.report.lines[4],
              "Checksum sum16 0xBC07 written at 0x3FFE (over 0x0000-0x3FFD)");
    EXPECT_EQ(loaded.record.ByteCount, 2 * kEpromSize);
}

TEST_F(ImageChecksum, InfoDescribesTheFixedImage) {
    const std::string path = Hex(":020010000102EB\n");
    Loaded loaded(path, "neg8@0x1FFF");
    LoadOptions options{k2764, "0", true};
    options.checksum = ParseChecksumText("neg8@0x1FFF");
    const ImageInfo info = DescribeLoad(path, options, loaded.report, loaded.record,
                                        ConstImageSpan(loaded.buffer.data(), kImageSize));
    ASSERT_TRUE(info.sameContent);
    EXPECT_EQ(info.written, (std::vector<AddressRange>{{0x10, 0x11}, {0x1FFF, 0x1FFF}}));
    EXPECT_EQ(info.send.start, 0U);
    EXPECT_EQ(info.send.size, kEpromSize);
    ASSERT_TRUE(info.capacity.sums);
    EXPECT_EQ(info.capacity.sums->crc16, loaded.record.Crc16);
}

} // namespace
} // namespace marbek
