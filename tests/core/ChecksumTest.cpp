#include "core/Checksum.h"

#include "core/Crc16.h"
#include "core/Crc32.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace marbek {
namespace {

TEST(ChecksumText, ReadsEveryKindPlaceAndRange) {
    struct Case {
        const char* text;
        ChecksumKind kind;
        std::uint32_t width;
        bool littleEndian;
        std::uint32_t address;
        std::optional<AddressRange> range;
    };
    const Case cases[] = {
        {"neg8@0x1FFF", ChecksumKind::Negative, 1, false, 0x1FFF, std::nullopt},
        {"sum16-le@0x7FFE", ChecksumKind::Sum, 2, true, 0x7FFE, std::nullopt},
        {"sum32@$10", ChecksumKind::Sum, 4, false, 0x10, std::nullopt},
        {"not16@32766", ChecksumKind::BitNot, 2, false, 32766, std::nullopt},
        {"crc16@0x0:0x100-0x1FF", ChecksumKind::Crc16, 2, false, 0, AddressRange{0x100, 0x1FF}},
        {"crc32-le@0X10:0-15", ChecksumKind::Crc32, 4, true, 0x10, AddressRange{0, 15}},
        // An empty range reads; FitChecksum refuses it.
        {"neg32@0:9-8", ChecksumKind::Negative, 4, false, 0, AddressRange{9, 8}},
    };
    for (const Case& c : cases) {
        const auto request = ParseChecksumText(c.text);
        ASSERT_TRUE(request) << c.text;
        EXPECT_EQ(*request, (ChecksumRequest{c.kind, c.width, c.littleEndian, c.address, c.range}))
            << c.text;
        // Its own text reads back the same.
        EXPECT_EQ(ParseChecksumText(ChecksumText(*request)), request) << ChecksumText(*request);
    }
    EXPECT_EQ(ChecksumText(*ParseChecksumText("sum16-le@32766:0-32765")),
              "sum16-le@0x7FFE:0x0000-0x7FFD");
}

TEST(ChecksumText, RefusesWhatIsNoChecksum) {
    for (const char* text :
         {"", "neg8", "neg8@", "@0x1FFF", "neg9@0x1FFF", "NEG8@0x1FFF", "sum8-le@0x10",
          "crc16-be@0x10", "neg8@0x1FFF:", "neg8@0x1FFF:0x10", "neg8@0x1FFF:0x10-",
          "neg8@0x1FFF:-0x10", "neg8@ 0x1FFF", "neg8@0x1FFF ", "neg8@-1", "neg8@0x1FFFG",
          "neg8@0x100000000", "neg8@0x1FFF:0-1:2-3", "neg8@0x1FFF:0-1-2"}) {
        EXPECT_FALSE(ParseChecksumText(text)) << text;
    }
}

TEST(ChecksumFit, NamesWhatDoesNotFit) {
    const std::pair<const char*, ChecksumFit> cases[] = {
        {"neg8@0x1FFF", ChecksumFit::Fits},
        {"crc32@0x1FFC", ChecksumFit::Fits},
        {"crc32@0x1FFD", ChecksumFit::PastEprom},
        {"sum8@0x2000", ChecksumFit::PastEprom},
        {"sum8@0:0x10-0x0F", ChecksumFit::EmptyRange},
        {"sum8@0:0x10-0x2000", ChecksumFit::RangePastEprom},
        {"sum16@0x10:0x10-0x11", ChecksumFit::OnlyItself},
        {"sum16@0x10:0x11-0x11", ChecksumFit::OnlyItself},
        {"sum16@0x10:0x10-0x12", ChecksumFit::Fits},
        {"sum8@0x10:0x10-0x10", ChecksumFit::OnlyItself},
    };
    for (const auto& [text, fit] : cases) {
        EXPECT_EQ(FitChecksum(*ParseChecksumText(text), 8192), fit) << text;
    }
    EXPECT_EQ(FitChecksum(*ParseChecksumText("neg8@0"), 0), ChecksumFit::NoEprom);
}

TEST(ChecksumValue, SumsAroundItsOwnBytes) {
    // "1234", the checksum's own bytes at 4, then "56789": its bytes are
    // skipped, so the range gives the check values of "123456789".
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"crc32", 0xCBF43926U}, {"crc16", 0xBB3DU},    {"sum8", 0xDDU},
        {"sum16", 0x01DDU},     {"neg16", 0xFE23U},    {"not32", 0xFFFFFE22U},
        {"neg8", 0x23U},        {"sum32-le", 0x01DDU}, {"not8", 0x22U},
    };
    for (const auto& [kind, expected] : cases) {
        const ChecksumRequest request = *ParseChecksumText(std::string(kind) + "@4");
        const std::string text = "1234" + std::string(request.width, '\xAA') + "56789";
        std::vector<std::uint8_t> image(kImageSize, 0xFF);
        std::copy(text.begin(), text.end(), image.begin());
        const ChecksumRequest ranged =
            *ParseChecksumText(std::string(kind) + "@4:0-" + std::to_string(text.size() - 1));
        EXPECT_EQ(ComputeChecksum(ConstImageSpan(image.data(), kImageSize), ranged, 8192), expected)
            << kind;
    }
}

TEST(ChecksumValue, IsWrittenInItsByteOrder) {
    std::vector<std::uint8_t> image(kImageSize, 0x00);
    const ImageSpan buffer(image.data(), kImageSize);
    image[0] = 0x01;
    image[1] = 0x02;
    const WrittenChecksum big = WriteChecksum(buffer, *ParseChecksumText("sum32@8:0-1"), 8192);
    EXPECT_EQ(big.value, 3U);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 8, image.begin() + 12),
              (std::vector<std::uint8_t>{0, 0, 0, 3}));
    const WrittenChecksum little =
        WriteChecksum(buffer, *ParseChecksumText("neg16-le@8:0-1"), 8192);
    EXPECT_EQ(little.value, 0xFFFDU);
    EXPECT_EQ(little.replaced, 0x0000U); // the sum32's first two bytes
    EXPECT_EQ(image[8], 0xFD);
    EXPECT_EQ(image[9], 0xFF);
}

TEST(CrcContinue, EqualsTheCrcOfBothPartsTogether) {
    const std::vector<std::uint8_t> whole{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::span<const std::uint8_t> all(whole);
        EXPECT_EQ(Crc32Continue(Crc32Of(all.first(cut)), all.subspan(cut)), 0xCBF43926U) << cut;
        EXPECT_EQ(Crc16Continue(Crc16Of(all.first(cut)), all.subspan(cut)), 0xBB3DU) << cut;
    }
}

} // namespace
} // namespace marbek
