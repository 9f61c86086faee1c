// HEX files written by the tools firmware developers actually use, loaded
// back to the exact bytes, start address, count and CRC of their source.
#include "core/Crc16.h"
#include "core/HexReader.h"
#include "support/ReaderCodes.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;

struct PeerImage {
    std::uint32_t seed;
    std::uint32_t start;
    std::size_t size;
};

// The longest result, 0xFFFFFFFF, takes 10 characters and a terminator, so 16 bytes hold any
// value.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// How a peer tool turns a binary placed at `start` into a HEX file.
struct PeerTool {
    // Becomes part of the generated test name, so it may hold letters, digits and underscores
    // only.
    const char* name;
    std::string (*command)(const std::string& bin, const std::string& hex, std::uint32_t start);
};

void PrintTo(const PeerTool& tool, std::ostream* out) {
    *out << tool.name;
}
void PrintTo(const PeerImage& image, std::ostream* out) {
    *out << image.size << " bytes at " << image.start;
}

// A HEX line has 11 characters around its data, so 44 leaves room for 16 data bytes (11 + 32 = 43)
// and not for a 17th.
std::string SrecCat16(const std::string& bin, const std::string& hex, std::uint32_t start) {
    return "srec_cat " + ShellQuote(bin) + " -binary -offset " + Hex(start) + " -o " +
           ShellQuote(hex) + " -intel -line-length 44";
}

// Room for 32 data bytes a line: 11 + 64 = 75 characters.
std::string SrecCat32(const std::string& bin, const std::string& hex, std::uint32_t start) {
    return "srec_cat " + ShellQuote(bin) + " -binary -offset " + Hex(start) + " -o " +
           ShellQuote(hex) + " -intel -line-length 76";
}

std::string ObjcopyBinary(const std::string& bin, const std::string& hex, std::uint32_t start) {
    return "objcopy -I binary -O ihex --change-addresses " + Hex(start) + " " + ShellQuote(bin) +
           " " + ShellQuote(hex);
}

// An ELF with an entry point: objcopy adds a start address record.
std::string ObjcopyElf(const std::string& bin, const std::string& hex, std::uint32_t start) {
    const std::string elf = bin + ".elf";
    // The && makes a failure of the first step the result of the whole command, so the test sees
    // it in the exit code.
    return "objcopy -I binary -O elf32-i386 -B i386 --change-addresses " + Hex(start) +
           " --set-start " + Hex(start) + " " + ShellQuote(bin) + " " + ShellQuote(elf) +
           " && objcopy -O ihex " + ShellQuote(elf) + " " + ShellQuote(hex);
}

class PeerHexFiles : public testing::TestWithParam<std::tuple<PeerTool, PeerImage>> {};

TEST_P(PeerHexFiles, LoadToTheSourceBytes) {
    const auto& [tool, image] = GetParam();
    test::TempDir dir;
    const Bytes source = test::RandomBytes(image.seed, image.size);
    const std::string bin = dir.File("source.bin");
    const std::string hex = dir.File("peer.hex");
    test::WriteBytes(bin, source);
    const auto made = test::RunCommand(tool.command(bin, hex, image.start));
    ASSERT_EQ(made.exitCode, 0) << made.err;

    Bytes buffer(kImageSize, kErasedByte);
    sMemory record;
    record.FileName = hex;
    const auto result = LoadHexFile(ImageSpan(buffer.data(), kImageSize), record, 5);
    EXPECT_EQ(result.code, RecordResult::Ok);
    EXPECT_EQ(record.StartAddress, image.start);
    EXPECT_EQ(record.ByteCount, image.size);
    EXPECT_EQ(record.Crc16, Crc16Of(source));
    EXPECT_TRUE(std::equal(source.begin(), source.end(), buffer.begin() + image.start));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xFF) -
                  std::count(source.begin(), source.end(), 0xFF),
              static_cast<std::ptrdiff_t>(kImageSize - image.size));
}

// The sizes cover a single byte, an image that ends exactly at the top (0xFED4 + 300 = 0x10000)
// and one that fills the whole buffer. Every tool is run with every image, 20 tests in all.
INSTANTIATE_TEST_SUITE_P(
    RandomImages, PeerHexFiles,
    testing::Combine(testing::Values(PeerTool{"srec_cat16", SrecCat16},
                                     PeerTool{"srec_cat32", SrecCat32},
                                     PeerTool{"objcopy_binary", ObjcopyBinary},
                                     PeerTool{"objcopy_elf", ObjcopyElf}),
                     testing::Values(PeerImage{1, 0x0000, 1}, PeerImage{2, 0x1234, 100},
                                     PeerImage{3, 0x8000, 4096}, PeerImage{4, 0xFED4, 300},
                                     PeerImage{5, 0x0000, 65536})),
    [](const auto& info) {
        // Gives names such as srec_cat16_100_at_4660, with the start address in decimal.
        const auto& image = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(image.size) +
               "_at_" + std::to_string(image.start);
    });

} // namespace
} // namespace marbek
