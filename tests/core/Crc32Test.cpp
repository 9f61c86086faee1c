/*
 * Compares Crc32Of with the CRC-32 values that ZIP uses, for inputs from no bytes at all to a full
 * 64 KB image.
 */
#include "core/Crc32.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace marbek {
namespace {

std::vector<std::uint8_t> Ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> AllByteValues() {
    std::vector<std::uint8_t> bytes(256);
    // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the loop
    // would not end.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

TEST(Crc32, MatchesZip) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"nothing", {}, 0x00000000U},
        {"a", Ascii("a"), 0xE8B7BE43U},
        {"check value", Ascii("123456789"), 0xCBF43926U},
        {"fox", Ascii("The quick brown fox jumps over the lazy dog"), 0x414FA339U},
        {"32 zero bytes", std::vector<std::uint8_t>(32, 0x00), 0x190A55ADU},
        {"every byte value", AllByteValues(), 0x29058C73U},
        {"an erased 27512", std::vector<std::uint8_t>(65536, 0xFF), 0xDEAB7E4EU},
    };
    // The name goes into the message, as all cases share one test.
    for (const Case& c : cases) {
        EXPECT_EQ(Crc32Of(c.bytes), c.crc) << c.name;
    }
}

} // namespace
} // namespace marbek
