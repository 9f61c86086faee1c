/*
 * Checks the map that splits a whole image into consecutive blocks of data, 0xFF fill, 0x00 fill
 * and overlaps, and marks the blocks outside the EPROM. The map is built from the image bytes, the
 * record's EPROM type and send span, and a list of address ranges written twice. The same map then
 * answers which block holds an address, how a block is described and which checksums the span to
 * send has. Block ranges include their last address.
 */
#include "app/ImageMap.h"

#include "app/ImageLoad.h"
#include "core/Crc16.h"
#include "core/Crc32.h"
#include "core/EpromTypes.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using Blocks = std::vector<MapBlock>;
constexpr auto kData = MapBlockKind::Data;
constexpr auto kFF = MapBlockKind::FillFF;
constexpr auto k00 = MapBlockKind::Fill00;
constexpr auto kTwice = MapBlockKind::Overlap;

// An erased image with its record. EPROM type 6 covers the full 64 KB, so blocks are marked as
// outside just in tests that choose a smaller type.
struct Image {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kImageSize, 0xFF);
    sMemory record;

    Image() { record.EpromType = 6; } // 27512: nothing is outside
    // Copies without a bounds check, so at plus the data size must not exceed kImageSize.
    void Put(std::uint32_t at, const Bytes& data) {
        std::copy(data.begin(), data.end(), bytes.begin() + at);
    }
    [[nodiscard]] ImageMap Map(const std::vector<AddressRange>& overlaps = {}) const {
        return BuildImageMap(ConstImageSpan(bytes.data(), kImageSize), record, overlaps);
    }
};

TEST(ImageMap, BlocksTellDataFromFill) {
    struct Case {
        const char* name;
        std::uint32_t at;
        Bytes data;
        Blocks blocks;
    };
    // The blocks of a row join without a gap from 0x0000 to 0xFFFF. A fill run needs kMinFillRun
    // bytes, 16 here: zeros from 0x0010 to 0x001F are fill, while 15 of them up to 0x001E count as
    // data. The erased bytes 0x0000 to 0x000F in front are just long enough to be fill themselves.
    const Case cases[] = {
        {"erased", 0, {}, {{{0x0000, 0xFFFF}, kFF, false}}},
        {"data at 0x8000",
         0x8000,
         Bytes(0x100, 0x12),
         {{{0x0000, 0x7FFF}, kFF, false},
          {{0x8000, 0x80FF}, kData, false},
          {{0x8100, 0xFFFF}, kFF, false}}},
        // Short runs of 0xFF or 0x00 inside data are values, not gaps.
        {"short runs stay data",
         0x0000,
         {1, 0xFF, 0xFF, 2, 0, 0, 0, 3},
         {{{0x0000, 0x0007}, kData, false}, {{0x0008, 0xFFFF}, kFF, false}}},
        {"a long run of 0x00 is fill",
         0x0010,
         Bytes(kMinFillRun, 0x00),
         {{{0x0000, 0x000F}, kFF, false},
          {{0x0010, 0x001F}, k00, false},
          {{0x0020, 0xFFFF}, kFF, false}}},
        {"one byte short of a fill run is data",
         0x0010,
         Bytes(kMinFillRun - 1, 0x00),
         {{{0x0000, 0x000F}, kFF, false},
          {{0x0010, 0x001E}, kData, false},
          {{0x001F, 0xFFFF}, kFF, false}}},
        {"data in the last byte",
         0xFFFF,
         {0x42},
         {{{0x0000, 0xFFFE}, kFF, false}, {{0xFFFF, 0xFFFF}, kData, false}}},
    };
    for (const Case& c : cases) {
        Image image;
        image.Put(c.at, c.data);
        EXPECT_EQ(image.Map().blocks, c.blocks) << c.name;
    }
}

TEST(ImageMap, OverlapsOutsideAndTheSendSpan) {
    Image image;
    image.record.EpromType = 3; // 2764: 8 KB, the rest is outside
    image.Put(0x0000, Bytes(0x20, 0x55));
    // These 0x20 bytes reach 0x200F, past the 2764's last address 0x1FFF. The run is therefore
    // split at 0x2000 into two data blocks that differ only in the outside mark.
    image.Put(0x1FF0, Bytes(0x20, 0x66)); // runs across the EPROM's end
    image.record.StartAddress = 0x0000;
    image.record.ByteCount = 0x2010;
    const ImageMap map = image.Map({{0x0004, 0x0007}});
    EXPECT_EQ(map.blocks, (Blocks{{{0x0000, 0x0003}, kData, false},
                                  {{0x0004, 0x0007}, kTwice, false},
                                  {{0x0008, 0x001F}, kData, false},
                                  {{0x0020, 0x1FEF}, kFF, false},
                                  {{0x1FF0, 0x1FFF}, kData, false},
                                  {{0x2000, 0x200F}, kData, true},
                                  {{0x2010, 0xFFFF}, kFF, true}}));
    EXPECT_EQ(map.epromSize, 0x2000U);
    ASSERT_TRUE(map.send.has_value());
    EXPECT_EQ(*map.send, (AddressRange{0x0000, 0x200F}));
    ASSERT_TRUE(map.sums.has_value());
    // The span to send is not cut at the EPROM's end, so the checksums cover all 0x2010 bytes,
    // including the erased gap and the 16 bytes outside.
    const auto span = std::span<const std::uint8_t>(image.bytes).first(0x2010);
    EXPECT_EQ(map.sums->crc16, Crc16Of(span));
    EXPECT_EQ(map.sums->crc32, Crc32Of(span));
}

TEST(ImageMap, NothingToSendHasNoSpanNorChecksums) {
    Image image;
    // The fresh record has no bytes to send, so span and checksums stay empty rather than becoming
    // zero.
    image.record.EpromType = 0; // no type: nothing is outside
    const ImageMap map = image.Map();
    EXPECT_FALSE(map.send.has_value());
    EXPECT_EQ(ChecksumText(map), "no data");
    EXPECT_EQ(map.blocks, (Blocks{{{0x0000, 0xFFFF}, kFF, false}}));
}

TEST(ImageMap, BlockAtAndItsText) {
    Image image;
    image.record.EpromType = 5; // 27256: 32 KB
    image.Put(0x8000, Bytes(0x1000, 0x12));
    image.record.StartAddress = 0x8000;
    image.record.ByteCount = 0x1000;
    const ImageMap map = image.Map();
    struct Case {
        std::uint32_t address;
        const char* text;
    };
    // First, inner and last addresses find the same block. Byte counts include both ends: 0x9000
    // to 0xFFFF is 0x7000, or 28672 bytes.
    const Case cases[] = {
        {0x0000, "0x0000-0x7FFF 0xFF fill, 32768 bytes"},
        {0x8000, "0x8000-0x8FFF data, 4096 bytes, above the EPROM"},
        {0x8FFF, "0x8000-0x8FFF data, 4096 bytes, above the EPROM"},
        {0xFFFF, "0x9000-0xFFFF 0xFF fill, 28672 bytes, above the EPROM"},
    };
    for (const Case& c : cases) {
        const MapBlock* block = BlockAt(map, c.address);
        ASSERT_NE(block, nullptr) << c.address;
        EXPECT_EQ(BlockText(*block), c.text);
    }
    EXPECT_EQ(BlockAt(map, 0x10000), nullptr);
    // Built by hand, since this map has no overlap; it also shows the singular "byte".
    EXPECT_EQ(BlockText({{0x10, 0x10}, kTwice, false}),
              "0x0010-0x0010 written twice with different values, 1 byte");
    EXPECT_EQ(ChecksumText(map), "CRC-16 0x0F0F  CRC-32 0x3B41B907"); // as Python computes them
}

TEST(ImageMap, GoToTakesHexAddressesOfTheImage) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> address;
    };
    // Digits are hexadecimal with or without 0x or $, in either case and with blanks around them.
    // A prefix without digits, a sign, an inner blank or a value past 0xFFFF gives no address.
    const Case cases[] = {
        {"8000", 0x8000}, {"0x8000", 0x8000}, {"$ff", 0x00FF}, {" 1a2B ", 0x1A2B},
        {"0", 0},         {"FFFF", 0xFFFF},   {"10000", {}},   {"", {}},
        {"0x", {}},       {"-1", {}},         {"12 34", {}},   {"g", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseMapAddress(c.text), c.address) << c.text;
    }
}

} // namespace
} // namespace marbek
