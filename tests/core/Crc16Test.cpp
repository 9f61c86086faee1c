/*
 * Compares Crc16Of with known CRC-16/ARC values and checks that feeding the same bytes one at a
 * time through Crc16Update gives the same result.
 */
#include "core/Crc16.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace marbek {
namespace {

struct CrcCase {
    std::vector<std::uint8_t> bytes;
    std::uint16_t crc;
};

void PrintTo(const CrcCase& c, std::ostream* out) {
    *out << c.bytes.size() << " bytes";
}

std::vector<std::uint8_t> Ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

class Crc16Values : public testing::TestWithParam<CrcCase> {};

TEST_P(Crc16Values, MatchesPublishedCrc16Arc) {
    EXPECT_EQ(Crc16Of(GetParam().bytes), GetParam().crc);
}

// No bytes give 0, the value a calculation starts from.
INSTANTIATE_TEST_SUITE_P(CheckValues, Crc16Values,
                         testing::Values(CrcCase{{}, 0x0000}, CrcCase{{0x01}, 0xC0C1},
                                         CrcCase{Ascii("123456789"), 0xBB3D},
                                         // order matters
                                         CrcCase{{0x01, 0x02}, 0x5180},
                                         CrcCase{{0x02, 0x01}, 0xA0C0},
                                         CrcCase{{0xFF, 0xFF}, 0xB001}));

// Each result is the start value of the next step, so a checksum can be built up piece by piece
// from 0.
TEST(Crc16, StepsCompose) {
    std::uint16_t crc = 0;
    for (const std::uint8_t b : Ascii("123456789")) {
        crc = Crc16Update(b, crc);
    }
    EXPECT_EQ(crc, 0xBB3D);
}

} // namespace
} // namespace marbek
