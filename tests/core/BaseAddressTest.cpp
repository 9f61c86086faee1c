// A base address for record files: the file's CPU addresses become EPROM
// addresses, data outside the EPROM from there is refused, and the warning
// for data above the EPROM can name a base. Also the lanes of a split image.
#include "core/AddressText.h"
#include "core/BinReader.h"
#include "core/Crc16.h"
#include "core/HexReader.h"
#include "core/ImageLanes.h"
#include "core/SrecReader.h"
#include "support/ReaderCodes.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;

// The tests put bytes at known addresses into a buffer of erased bytes, then check where they
// landed, what the record says and which addresses were reported as not fitting. They do so at
// three levels: whole files through the readers, single stores through ImageWriter, and finished
// images through DealLane. This item selects the 2764, whose 0x2000 bytes are filled exactly by
// CPU addresses 0xE000 to 0xFFFF.
constexpr int k2764 = 2; // EPROM type box items

using RecordReader = RecordLoadResult (*)(ImageSpan, sMemory&, int);

// srec_cat's output formats, read back by their reader.
struct PeerFormat {
    const char* name;
    const char* srecCatFormat;
    // Both record loaders fit this signature, so the test bodies need no branch on the format.
    RecordReader reader;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in failure messages.
// Without it the struct would be printed as raw bytes.
void PrintTo(const PeerFormat& format, std::ostream* out) {
    *out << format.name;
}

class BasedPeerFile : public testing::TestWithParam<PeerFormat> {
  protected:
    // source made by srec_cat at `at` in the format under test.
    std::string Make(const Bytes& source, std::uint32_t at) {
        const std::string bin = dir.File("source.bin");
        // The offset in the name keeps two files of one test apart, such as peer57344 and peer0.
        // source.bin may be overwritten, as srec_cat has finished with it by then.
        const std::string out = dir.File("peer" + std::to_string(at));
        test::WriteBytes(bin, source);
        const auto made = test::RunCommand("srec_cat " + ShellQuote(bin) + " -binary -offset " +
                                           std::to_string(at) + " -o " + ShellQuote(out) + " " +
                                           GetParam().srecCatFormat);
        // An ASSERT would not compile here, because it returns without a value and this function
        // returns a string.
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return out;
    }

    // record works both ways: file name and base go in, start address, byte count and CRC come
    // out. A base of nullopt leaves the file's addresses as they are.
    RecordLoadResult Load(const std::string& path, std::optional<std::uint32_t> base,
                          sMemory& record, Bytes& buffer, int type = k2764) {
        record.FileName = path;
        record.BaseAddress = base;
        return GetParam().reader(ImageSpan(buffer.data(), kImageSize), record, type);
    }

    test::TempDir dir;
};

TEST_P(BasedPeerFile, LoadsAsIfMadeAtZero) {
    const Bytes source = test::RandomBytes(7, 8192);
    sMemory based;
    sMemory atZero;
    Bytes basedBuffer(kImageSize, kErasedByte);
    Bytes zeroBuffer(kImageSize, kErasedByte);
    const auto high = Load(Make(source, 0xE000), 0xE000, based, basedBuffer);
    const auto low = Load(Make(source, 0), std::nullopt, atZero, zeroBuffer);
    EXPECT_EQ(high.code, RecordResult::Ok);
    EXPECT_EQ(low.code, RecordResult::Ok);
    EXPECT_FALSE(high.aboveEprom.any);
    EXPECT_FALSE(high.outside.any);
    EXPECT_EQ(based.StartAddress, 0U);
    EXPECT_EQ(based.ByteCount, 8192U);
    EXPECT_EQ(based.Crc16, Crc16Of(source));
    EXPECT_EQ(based.StartAddress, atZero.StartAddress);
    EXPECT_EQ(based.Crc16, atZero.Crc16);
    EXPECT_EQ(basedBuffer, zeroBuffer);
}

TEST_P(BasedPeerFile, WithoutABaseTheWarningNamesOne) {
    const Bytes source = test::RandomBytes(8, 8192);
    sMemory record;
    Bytes buffer(kImageSize, kErasedByte);
    const auto loaded = Load(Make(source, 0xE000), std::nullopt, record, buffer);
    EXPECT_EQ(loaded.code,
              RecordResult::Ok); // as before: the span fits, the data stays where it is
    EXPECT_EQ(record.StartAddress, 0xE000U);
    ASSERT_TRUE(loaded.aboveEprom.any);
    EXPECT_EQ(loaded.aboveEprom.fittingBase, 0xE000U);
}

TEST_P(BasedPeerFile, DataBelowTheBaseFailsTheLoad) {
    const Bytes source = test::RandomBytes(9, 0x2100); // 0xDF00..0xFFFF
    sMemory record;
    Bytes buffer(kImageSize, kErasedByte);
    const auto loaded = Load(Make(source, 0xDF00), 0xE000, record, buffer);
    EXPECT_EQ(loaded.code, RecordResult::OutsideBase);
    ASSERT_TRUE(loaded.outside.any);
    EXPECT_EQ(loaded.outside.first, 0xDF00U);
    EXPECT_EQ(loaded.outside.last, 0xDFFFU);
    // What fits is in the image, where it belongs, and nothing else.
    EXPECT_TRUE(std::equal(source.begin() + 0x100, source.end(), buffer.begin()));
    EXPECT_EQ(record.ByteCount, 0x2000U);
}

// A 68000 ROM at 0xFC0000 loaded without a base: reading stops at its first
// record (result 2), yet the whole file is read for where its data lies, so
// that the line can name the base that maps it to the EPROM; with that base
// it loads.
TEST_P(BasedPeerFile, PastTheImageTheSpanNamesTheBase) {
    constexpr int k27256 = 4;
    const Bytes source = test::RandomBytes(10, 8192);
    const std::string rom = Make(source, 0xFC0000);
    sMemory record;
    Bytes buffer(kImageSize, kErasedByte);
    const auto past = Load(rom, std::nullopt, record, buffer, k27256);
    EXPECT_EQ(past.code, RecordResult::PastEnd);
    ASSERT_TRUE(past.pastEnd.any);
    EXPECT_EQ(past.pastEnd.first, 0xFC0000U);
    EXPECT_EQ(past.pastEnd.last, 0xFC1FFFU);
    EXPECT_EQ(past.pastEnd.fittingBase, 0xFC0000U);
    EXPECT_EQ(buffer, Bytes(kImageSize, kErasedByte)) << "nothing past the first record is stored";

    const auto based = Load(rom, *past.pastEnd.fittingBase, record, buffer, k27256);
    EXPECT_EQ(based.code, RecordResult::Ok);
    EXPECT_EQ(record.Crc16, Crc16Of(source));
}

// The S-record reader runs twice, with 2-byte and with 4-byte addresses. The names become part of
// the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, BasedPeerFile,
    testing::Values(PeerFormat{"IntelHex", "-intel", LoadHexFile},
                    PeerFormat{"S19", "-motorola -address-length=2", LoadSrecFile},
                    PeerFormat{"S37", "-motorola -address-length=4", LoadSrecFile}),
    [](const auto& info) { return std::string(info.param.name); });

// Stores through an ImageWriter with a window: what lands where, what is noted.
struct WindowCase {
    const char* name;
    std::uint32_t base;
    std::uint32_t size;
    // 64 bits, so a store can run past 0xFFFFFFFF without wrapping round to address 0.
    std::uint64_t address;
    std::size_t count;
    std::uint32_t storedAt;     // image address of the first stored byte
    std::size_t storedCount;    // bytes stored
    std::uint64_t outsideFirst; // file addresses noted outside (none when last < first)
    std::uint64_t outsideLast;
};

class ImageWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(ImageWindow, StoresTheInsideAndNotesTheRest) {
    const WindowCase& c = GetParam();
    Bytes buffer(kImageSize, kErasedByte);
    ImageWriter writer(ImageSpan(buffer.data(), kImageSize), LoadWindow{c.base, c.size});
    const Bytes bytes(c.count, 0x5A);
    // Store returns true even when some or all of the bytes lie outside the window. Callers learn
    // of those through Outside().
    EXPECT_TRUE(writer.Store(c.address, bytes));
    // Counting over the whole buffer catches extra bytes stored anywhere. The check of both ends
    // below is skipped for a count of 0, where storedCount - 1 would wrap.
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A),
              static_cast<std::ptrdiff_t>(c.storedCount));
    if (c.storedCount > 0) {
        EXPECT_EQ(buffer[c.storedAt], 0x5A);
        EXPECT_EQ(buffer[c.storedAt + c.storedCount - 1], 0x5A);
    }
    const OutsideFinding outside = writer.Outside();
    // A case with nothing outside is written as first 1, last 0. The pair 0, 0 would mean that
    // address 0 itself is outside.
    EXPECT_EQ(outside.any, c.outsideLast >= c.outsideFirst);
    if (outside.any) {
        EXPECT_EQ(outside.first, c.outsideFirst);
        EXPECT_EQ(outside.last, c.outsideLast);
    }
}

// In AcrossTheBase, 16 bytes from 0xDFF8 end at 0xE007: eight lie below 0xE000 and are noted,
// eight land at image address 0. In AcrossTheTop the window is 0xC000 to 0xDFFF, so the first byte
// lands at 0xDFF8 - 0xC000 = 0x1FF8. In PastFourGigabytes base plus size is 0x100000000, which
// does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageWindow,
    testing::Values(
        WindowCase{"Inside", 0xE000, 0x2000, 0xE010, 16, 0x10, 16, 1, 0},
        WindowCase{"LastByte", 0xE000, 0x2000, 0xFFFF, 1, 0x1FFF, 1, 1, 0},
        WindowCase{"Below", 0xE000, 0x2000, 0xD000, 16, 0, 0, 0xD000, 0xD00F},
        WindowCase{"AcrossTheBase", 0xE000, 0x2000, 0xDFF8, 16, 0, 8, 0xDFF8, 0xDFFF},
        WindowCase{"AcrossTheTop", 0xC000, 0x2000, 0xDFF8, 16, 0x1FF8, 8, 0xE000, 0xE007},
        WindowCase{"PastFourGigabytes", 0xFFFFE000, 0x2000, 0xFFFFFFF8, 16, 0x1FF8, 8, 0x100000000,
                   0x100000007},
        WindowCase{"PastTheImageOfA27512", 0x10000, 0x10000, 0x20000, 4, 0, 0, 0x20000, 0x20003},
        WindowCase{"NoBytes", 0xE000, 0x2000, 0x0000, 0, 0, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The base that the warning for data above the EPROM names.
struct FitCase {
    const char* name;
    std::uint32_t first;
    std::uint32_t end; // one past the last written byte
    std::uint32_t capacity;
    // nullopt when the data spans more than the capacity and no base can hold it.
    std::optional<std::uint32_t> base;
};

class FittingBase : public testing::TestWithParam<FitCase> {};

TEST_P(FittingBase, NamesABaseThatHoldsAllTheData) {
    const FitCase& c = GetParam();
    Bytes buffer(kImageSize, kErasedByte);
    ImageWriter writer(ImageSpan(buffer.data(), kImageSize));
    ASSERT_TRUE(writer.Store(c.first, Bytes(1, 1)));
    // Two bytes are enough, as the lowest and highest written addresses set the span. end is
    // exclusive, so 0x10000 means a byte at 0xFFFF.
    ASSERT_TRUE(writer.Store(c.end - 1, Bytes(1, 2)));
    const AboveEpromFinding found = writer.AboveEprom(c.capacity);
    ASSERT_TRUE(found.any);
    EXPECT_EQ(found.fittingBase, c.base);
}

// 0xE100 goes down to the 0x2000 boundary at 0xE000, and that block still holds everything below
// 0xFF00. For 0x3000 to 0x5000 the boundary 0x2000 would reach only to 0x4000, so the first
// address is the base. 0x2000 to 0x8000 is 0x6000 bytes, more than 0x2000, and gets none.
INSTANTIATE_TEST_SUITE_P(
    Cases, FittingBase,
    testing::Values(FitCase{"TopOfA6502", 0xE000, 0x10000, 0x2000, 0xE000},
                    FitCase{"InsideAnAlignedBlock", 0xE100, 0xFF00, 0x2000, 0xE000},
                    FitCase{"AcrossABlockBoundary", 0x3000, 0x5000, 0x2000, 0x3000},
                    FitCase{"MoreThanTheEprom", 0x2000, 0x8000, 0x2000, std::nullopt},
                    FitCase{"TwoEpromsOfALane", 0x8000, 0x10000, 0x8000, 0x8000}),
    [](const auto& info) { return std::string(info.param.name); });

// A split image is checked against all its EPROMs together.
TEST(ImageCapacityOfLanes, TwoEpromsHoldTwiceTheData) {
    test::TempDir dir;
    const std::string hex = dir.File("wide.hex");
    const std::string bin = dir.File("wide.bin");
    const Bytes source = test::RandomBytes(3, 16384);
    test::WriteBytes(bin, source);
    ASSERT_EQ(test::RunCommand("srec_cat " + ShellQuote(bin) + " -binary -o " + ShellQuote(hex) +
                               " -intel")
                  .exitCode,
              0);
    for (const std::uint32_t lanes : {1U, 2U}) {
        Bytes buffer(kImageSize, kErasedByte);
        sMemory record;
        record.Lanes = lanes;
        record.FileName = hex;
        EXPECT_EQ(LoadHexFile(ImageSpan(buffer.data(), kImageSize), record, k2764).code,
                  lanes == 2 ? RecordResult::Ok : RecordResult::OverCapacity);
        record.FileName = bin;
        EXPECT_EQ(LoadBinFile(ImageSpan(buffer.data(), kImageSize), record, k2764, "0"),
                  lanes == 2 ? BinResult::Ok : BinResult::OverCapacity);
    }
}

// Lanes: bytes k, k + N, ... of the image, the same span on every lane.
TEST(DealLane, EachLaneHoldsEveryNthByte) {
    Bytes image(kImageSize, kErasedByte);
    const Bytes source = test::RandomBytes(11, 0x1001); // odd: the last word is half written
    std::copy(source.begin(), source.end(), image.begin() + 0x100);
    sMemory record;
    record.StartAddress = 0x100;
    record.ByteCount = 0x1001;
    record.EpromType = 2;
    for (const std::uint32_t lanes : {2U, 4U}) {
        for (std::uint32_t lane = 0; lane < lanes; ++lane) {
            sMemory laneRecord;
            // Filled with 0, not with erased bytes, so the tail check below proves that DealLane
            // wrote the tail itself.
            Bytes laneBytes(kImageSize, 0);
            DealLane(record, ConstImageSpan(image.data(), kImageSize), lanes, lane, laneRecord,
                     ImageSpan(laneBytes.data(), kImageSize));
            SCOPED_TRACE(std::to_string(lanes) + " lanes, lane " + std::to_string(lane));
            EXPECT_EQ(laneRecord.StartAddress, 0x100 / lanes);
            // The image data ends at 0x1101, and the lane's end is rounded up. Two lanes give
            // 0x881 - 0x80 = 0x801 bytes, four give 0x441 - 0x40 = 0x401. Lanes without a byte in
            // the last word hold an erased byte there, which keeps the span equal on all of them.
            EXPECT_EQ(laneRecord.ByteCount, (0x1101 + lanes - 1) / lanes - 0x100 / lanes);
            // A lane's record describes a single EPROM, so it does not inherit the split.
            EXPECT_EQ(laneRecord.Lanes, 1U);
            EXPECT_EQ(laneRecord.EpromType, 2U);
            for (std::size_t i = 0; i < kImageSize / lanes; ++i) {
                // Lane 1 of 2 takes image bytes 1, 3, 5 and so on. ASSERT stops at the first
                // difference instead of reporting thousands.
                ASSERT_EQ(laneBytes[i], image[i * lanes + lane]) << i;
            }
            EXPECT_TRUE(std::all_of(laneBytes.begin() + kImageSize / lanes, laneBytes.end(),
                                    [](std::uint8_t b) { return b == kErasedByte; }));
            // The CRC covers the lane's own span, without the erased bytes around it.
            EXPECT_EQ(laneRecord.Crc16, Crc16Of(std::span(laneBytes).subspan(
                                            laneRecord.StartAddress, laneRecord.ByteCount)));
        }
    }
}

// A record left at its defaults counts as empty, and both the length and the CRC of the lane must
// then be 0.
TEST(DealLane, AnEmptyImageGivesEmptyLanes) {
    Bytes image(kImageSize, kErasedByte);
    sMemory record;
    sMemory laneRecord;
    Bytes laneBytes(kImageSize, 0);
    DealLane(record, ConstImageSpan(image.data(), kImageSize), 2, 1, laneRecord,
             ImageSpan(laneBytes.data(), kImageSize));
    EXPECT_EQ(laneRecord.ByteCount, 0U);
    EXPECT_EQ(laneRecord.Crc16, 0U);
}

TEST(ParseAddressText, TheFormsAUserTypes) {
    // Decimal, 0x or 0X, and $ are accepted, so 57344 and $E000 give the same address. One past
    // the 32-bit limit is refused instead of wrapping to 0. Signs, surrounding blanks, a bare
    // prefix and hex digits without a prefix are refused as well.
    const struct {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"57344", 0xE000},
        {"0xE000", 0xE000},
        {"0Xe000", 0xE000},
        {"$E000", 0xE000},
        {"0", 0},
        {"0xFFFFFFFF", 0xFFFFFFFF},
        {"0x100000000", std::nullopt},
        {"4294967296", std::nullopt},
        {"-8192", std::nullopt},
        {" 0xE000", std::nullopt},
        {"0xE000 ", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"E000", std::nullopt},
        {"x1000", std::nullopt},
    };
    for (const auto& c : cases) {
        // Comparing optionals keeps a parsed 0 apart from a refused text.
        EXPECT_EQ(ParseAddressText(c.text), c.value) << c.text;
    }
}

TEST(AddressTextFault, SaysWhyTheTextIsNoAddress) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"0xE000", ""},
        {"57344", ""},
        {"$e000", ""},
        {"0xC0OO", "'O' is no hexadecimal digit"},
        {"$C0G0", "'G' is no hexadecimal digit"},
        {"E000", "hexadecimal digits need 0x or $ before them"},
        {"57a44", "hexadecimal digits need 0x or $ before them"},
        {"5734O", "'O' is no decimal digit"},
        {"-8192", "'-' is no decimal digit"},
        {" 0xE000", "' ' is no decimal digit"},
        {"0xE000 ", "' ' is no hexadecimal digit"},
        {"0x\n1", "'\\n' is no hexadecimal digit"},
        {"", "no digits"},
        {"0x", "no digits"},
        {"$", "no digits"},
        {"0x100000000", "larger than 0xFFFFFFFF"},
        {"4294967296", "larger than 0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressTextFault(c.text), c.why) << c.text;
    }
}

} // namespace
} // namespace marbek
