/*
 * Checks checksums, written ranges and load descriptions against values worked out by hand or
 * rebuilt by helpers here. Most tests run a table of cases and print the case's name on failure.
 * The DescribeLoad tests write a real file to a temporary directory, load it over stale memory,
 * and then have the result described from the same path, report, record and buffer.
 */
#include "app/ImageInfo.h"

#include "core/Crc16.h"
#include "core/Crc32.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using Ranges = std::vector<AddressRange>;

// Device numbers for LoadOptions. The tests below expect a capacity of 2048 bytes for k2716 and
// 8192 for k2764.
constexpr int k2716 = 0;
constexpr int k2764 = 2;
constexpr int k27512 = 5;

TEST(Sum16, AddsBytesModulo65536) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint16_t sum;
    };
    // 257 * 255 is 65535, the largest sum that fits; one more 0xFF gives 65790, which wraps to 254
    // (0x00FE). 2048 * 255 is 522240, which leaves 0xF800.
    const Case cases[] = {
        {"nothing", {}, 0x0000},
        {"small", {1, 2, 3}, 0x0006},
        {"just below the wrap", Bytes(257, 0xFF), 0xFFFF},
        {"wraps", Bytes(258, 0xFF), 0x00FE},
        {"an erased 27512", Bytes(65536, 0xFF), 0x0000},
        {"an erased 2716", Bytes(2048, 0xFF), 0xF800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sum16Of(c.bytes), c.sum) << c.name;
    }
}

TEST(Checksums, GathersTheThreeSums) {
    // The customary check string for CRCs, so the first two values can be looked up. The third is
    // the plain sum of the characters 0x31 to 0x39: 477, or 0x01DD.
    const std::string text = "123456789";
    const Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(ChecksumsOf(bytes), (Checksums{0xBB3D, 0xCBF43926U, 0x01DD}));
}

// Two buffers as two loads of one file leave them: the same writes over a
// fill of 0x00 and over one of 0xFF.
class TwoFills {
  public:
    // An address never written differs between the buffers, and a written one is equal in both,
    // whatever its value. That is how writes of 0x00 and 0xFF can be told from the fill.
    TwoFills() : zero_(kImageSize, 0x00), erased_(kImageSize, 0xFF) {}

    void Write(std::uint32_t address, std::uint8_t value) {
        zero_[address] = value;
        erased_[address] = value;
    }
    // Both ends are included. The 32-bit counter matters for last = 0xFFFF: it reaches 0x10000 and
    // the loop ends, where a 16-bit one would wrap to 0.
    void Write(std::uint32_t first, std::uint32_t last, std::uint8_t value) {
        for (std::uint32_t a = first; a <= last; ++a) {
            Write(a, value);
        }
    }
    [[nodiscard]] Ranges Written() const {
        return WrittenRanges(ConstImageSpan(zero_.data(), kImageSize),
                             ConstImageSpan(erased_.data(), kImageSize));
    }

  private:
    Bytes zero_;
    Bytes erased_;
};

TEST(WrittenRanges, OneRangePerGapFreeRun) {
    struct Write {
        std::uint32_t first;
        std::uint32_t last;
        std::uint8_t value;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        Ranges ranges;
    };
    // Ranges include both ends and are expected in ascending order, whatever the order of the
    // writes. 0x1FF and 0x200 are neighbours and merge; leaving out 0x200 alone makes two ranges.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"first byte", {{0, 0, 0x12}}, {{0, 0}}},
        {"last byte", {{0xFFFF, 0xFFFF, 0x12}}, {{0xFFFF, 0xFFFF}}},
        // Bytes equal to either fill are written all the same.
        {"fill values", {{0x10, 0x10, 0x00}, {0x11, 0x11, 0xFF}}, {{0x10, 0x11}}},
        {"adjacent writes merge", {{0x100, 0x1FF, 0xAA}, {0x200, 0x2FF, 0x55}}, {{0x100, 0x2FF}}},
        {"one byte gap",
         {{0x100, 0x1FF, 0xAA}, {0x201, 0x2FF, 0x55}},
         {{0x100, 0x1FF}, {0x201, 0x2FF}}},
        {"whole image", {{0, 0xFFFF, 0xFF}}, {{0, 0xFFFF}}},
        {"three runs, written out of order",
         {{0xF000, 0xFFFF, 1}, {0x0000, 0x000F, 2}, {0x8000, 0x8000, 3}},
         {{0x0000, 0x000F}, {0x8000, 0x8000}, {0xF000, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        // New buffers for each case, or the writes of earlier cases would show up as ranges.
        TwoFills fills;
        for (const Write& w : c.writes) {
            fills.Write(w.first, w.last, w.value);
        }
        EXPECT_EQ(fills.Written(), c.ranges) << c.name;
    }
}

TEST(InspectSpan, ChecksumsOnlyForSpansInsideTheImage) {
    Bytes buffer(kImageSize, 0xFF);
    buffer[0xFFFF] = 0x42;
    const ConstImageSpan image(buffer.data(), kImageSize);

    // An empty span has no checksums, even at an address inside the image.
    EXPECT_FALSE(InspectSpan(image, 0x100, 0).sums);
    // 0xF001 + 4096 is 0x10001, one byte past the end of the 64 KB image.
    const SpanInfo past = InspectSpan(image, 0xF001, 4096);
    EXPECT_TRUE(past.LeavesImage());
    EXPECT_FALSE(past.sums);
    EXPECT_FALSE(InspectSpan(image, 0, 70000).sums);

    // 0xFFFF + 1 is 0x10000, exactly the end, so this span still lies inside.
    const SpanInfo last = InspectSpan(image, 0xFFFF, 1);
    EXPECT_FALSE(last.LeavesImage());
    EXPECT_EQ(last.sums, ChecksumsOf(Bytes{0x42}));
    EXPECT_EQ(InspectSpan(image, 0, kImageSize).sums, ChecksumsOf(buffer));
}

// A load with clear memory on into a fresh image, as `info` runs it, then DescribeLoad.
class DescribeLoadTest : public testing::Test {
  protected:
    // 0x5A is neither fill value, so a stale byte that survives the load changes the expected
    // checksums.
    DescribeLoadTest() : buffer(kImageSize, 0x5A) {}

    // The load must come first, since DescribeLoad takes its report and record. Both stay in the
    // fixture for the test to check afterwards.
    ImageInfo Describe(const std::string& path, const LoadOptions& options) {
        report = LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1},
                               options);
        return DescribeLoad(path, options, report, record, Image());
    }
    [[nodiscard]] ConstImageSpan Image() const { return ConstImageSpan(buffer.data(), kImageSize); }
    // A second call with the same name overwrites the first file, so tests that need several files
    // at once must name them.
    std::string Hex(const std::string& text, const std::string& name = "rom.hex") {
        const std::string path = dir.File(name);
        test::WriteText(path, text);
        return path;
    }
    std::string Bin(const Bytes& bytes, const std::string& name = "rom.bin") {
        const std::string path = dir.File(name);
        test::WriteBytes(path, bytes);
        return path;
    }

    test::TempDir dir;
    Bytes buffer; // stale bytes: the load must erase them
    sMemory record;
    LoadReport report;
};

// The image a file gives, built by hand: 0xFF with its bytes written in.
Bytes ExpectedImage(const std::vector<std::pair<std::uint32_t, Bytes>>& writes) {
    Bytes image(kImageSize, 0xFF);
    for (const auto& [at, bytes] : writes) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + at);
    }
    return image;
}

// last is included, hence the + 1: 0x10 to 0x102 covers 0xF3 bytes.
Checksums SumsOver(const Bytes& image, std::uint32_t first, std::uint32_t last) {
    return ChecksumsOf(std::span<const std::uint8_t>(image).subspan(first, last - first + 1));
}

TEST_F(DescribeLoadTest, HexWithGaps) {
    // 0x0010..0x0015 in two adjacent records, then 0x0100..0x0102 holding both fill values.
    const ImageInfo info = Describe(Hex(":0400100001020304E2\n"
                                        ":02001400AABB85\n"
                                        ":03010000FF00FFFE\n"
                                        ":00000001FF\n"),
                                    {k2716, "0", true});
    ASSERT_TRUE(report.Loaded());
    ASSERT_TRUE(info.sameContent);
    // The second record starts at 0x14, right after the first one's last byte at 0x13, so the two
    // form one range. The 0xFF and 0x00 data bytes count as written.
    EXPECT_EQ(info.written, (Ranges{{0x0010, 0x0015}, {0x0100, 0x0102}}));

    const Bytes image =
        ExpectedImage({{0x10, {1, 2, 3, 4, 0xAA, 0xBB}}, {0x100, {0xFF, 0x00, 0xFF}}});
    // The span to send runs from the first written address to the last, and the gap from 0x16 to
    // 0xFF is summed as erased bytes.
    EXPECT_EQ(info.send.start, 0x10U);
    EXPECT_EQ(info.send.size, 0xF3U);
    EXPECT_EQ(info.send.sums, SumsOver(image, 0x10, 0x102));
    EXPECT_EQ(info.send.sums->crc16, record.Crc16); // the CRC the load line shows
    EXPECT_EQ(info.capacity.start, 0U);
    EXPECT_EQ(info.capacity.size, 2048U);
    EXPECT_EQ(info.capacity.sums, SumsOver(image, 0, 0x7FF));
}

TEST_F(DescribeLoadTest, BinaryAtAnOffset) {
    const Bytes rom = test::RandomBytes(7, 3000);
    const ImageInfo info = Describe(Bin(rom), {k2764, "$800", true});
    ASSERT_TRUE(report.Loaded());
    // "$800" is read as hexadecimal, so the 3000 bytes end at 0x13B7.
    EXPECT_EQ(info.written, (Ranges{{0x800, 0x800 + 3000 - 1}}));
    const Bytes image = ExpectedImage({{0x800, rom}});
    // Without gaps, the sums of the span to send are those of the file itself.
    EXPECT_EQ(info.send.sums, ChecksumsOf(rom));
    EXPECT_EQ(info.capacity.size, 8192U);
    EXPECT_EQ(info.capacity.sums, SumsOver(image, 0, 0x1FFF));
}

TEST_F(DescribeLoadTest, PartialLoadsDescribeWhatWasStored) {
    struct Case {
        const char* name;
        std::string path;
        LoadOptions options;
        LoadOutcome outcome;
        Ranges written;
        std::uint32_t sendStart;
        std::uint64_t sendSize;
        bool sendHasSums;
    };
    // The record's bytes before the checksum add up to 0x1E, and 0x1E + 0xE2 is 0x100. The bad
    // record below differs only in its checksum, 0xE3.
    const std::string good = ":0400100001020304E2\n";
    // All files are made before the first load, so each needs its own name. A failed load can
    // still have stored data: 512 bytes at 0x700 pass the 2716's end at 0x7FF, yet are written up
    // to 0x8FF. A file that does not fit the image stores nothing, but its start and size are
    // still reported, without sums.
    const Case cases[] = {
        {"no data",
         Hex(":00000001FF\n", "none.hex"),
         {k27512, "0", true},
         LoadOutcome::NoData,
         {},
         0,
         0,
         false},
        {"bad record after data",
         Hex(good + ":0400100001020304E3\n", "bad.hex"),
         {k27512, "0", true},
         LoadOutcome::BadRecord,
         {{0x10, 0x13}},
         0x10,
         4,
         true},
        {"over the 2716's capacity",
         Bin(Bytes(512, 0x11), "over.bin"),
         {k2716, "0x700", true},
         LoadOutcome::OverCapacity,
         {{0x700, 0x8FF}},
         0x700,
         512,
         true},
        {"offset past the image",
         Bin(Bytes(4096, 0x11), "past.bin"),
         {k27512, "0xF001", true},
         LoadOutcome::OverCapacity,
         {},
         0xF001,
         4096,
         false},
        {"larger than the image",
         Bin(Bytes(70000, 0x11), "large.bin"),
         {k27512, "0", true},
         LoadOutcome::TooLarge,
         {},
         0,
         70000,
         false},
        {"missing file",
         dir.File("gone.hex"),
         {k27512, "0", true},
         LoadOutcome::NotOpened,
         {},
         0,
         0,
         false},
    };
    for (const Case& c : cases) {
        // The fixture lives through all cases, so the record of the previous one is cleared;
        // Describe replaces the report itself.
        record = sMemory{};
        const ImageInfo info = Describe(c.path, c.options);
        EXPECT_EQ(report.outcome, c.outcome) << c.name;
        // Holds for failed loads too, even for the missing file: the flag tells whether the file
        // changed, not whether it loaded.
        EXPECT_TRUE(info.sameContent) << c.name;
        EXPECT_EQ(info.written, c.written) << c.name;
        EXPECT_EQ(info.send.start, c.sendStart) << c.name;
        EXPECT_EQ(info.send.size, c.sendSize) << c.name;
        EXPECT_EQ(info.send.sums.has_value(), c.sendHasSums) << c.name;
        // The capacity is the erased EPROM wherever the file stored nothing.
        Bytes image(kImageSize, 0xFF);
        for (const AddressRange& r : c.written) {
            // Only written ranges are taken from the buffer, so whatever a failed load left
            // elsewhere does not count. In the 2716 case, 0x800 to 0x8FF is copied as well but
            // lies beyond the capacity summed below.
            std::copy_n(buffer.begin() + r.first, r.Size(), image.begin() + r.first);
        }
        EXPECT_EQ(info.capacity.sums,
                  SumsOver(image, 0, static_cast<std::uint32_t>(info.capacity.size) - 1))
            << c.name;
    }
}

TEST_F(DescribeLoadTest, FileThatChangesBetweenTheReadsIsNotDescribed) {
    struct Case {
        const char* name;
        Bytes before;
        Bytes after;
    };
    // The erased byte becomes 0xFF, the same value as cleared memory, and the shorter file merely
    // lacks its last byte; both must still be noticed.
    const Case cases[] = {
        {"a byte changed", {1, 2, 3, 4}, {1, 2, 9, 4}},
        {"a byte erased", {1, 2, 3, 4}, {1, 2, 0xFF, 4}},
        {"shorter", {1, 2, 3, 4}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        const std::string path = Bin(c.before);
        const LoadOptions options{k27512, "0", true};
        // Loads directly instead of through Describe, because the file has to change between the
        // load and the description.
        report = LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1},
                               options);
        ASSERT_TRUE(report.Loaded()) << c.name;
        test::WriteBytes(path, c.after);
        EXPECT_FALSE(DescribeLoad(path, options, report, record, Image()).sameContent) << c.name;
    }
    // Unchanged, the same file is described.
    const std::string path = Bin({1, 2, 3, 4});
    // The counterpart to the cases above: it shows that the change, not this way of loading, made
    // them fail.
    EXPECT_TRUE(Describe(path, {k27512, "0", true}).sameContent);
}

} // namespace
} // namespace marbek
