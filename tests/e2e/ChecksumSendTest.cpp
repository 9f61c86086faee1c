// A send with --checksum on the wire: what orba-sim's SRAM holds afterwards
// is the fixed image over the whole range the checksum covers, whatever an
// earlier send had left there.
#include "core/Crc16.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <numeric>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

constexpr std::size_t kSram = 2 * 65536;
constexpr std::size_t k2764 = 8192;

class ChecksumSend : public testing::Test {
  protected:
    // Starts one box more; returns its device path.
    std::string StartBox() {
        const std::string sram = Sram(boxes.size());
        boxes.push_back(
            std::make_unique<test::ChildProcess>(Strings{MARBEK_ORBA_SIM, "--sram-out", sram}));
        return boxes.back()->ReadLine();
    }

    std::vector<test::Bytes> StopBoxes() {
        std::vector<test::Bytes> srams;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            EXPECT_EQ(boxes[k]->Stop(SIGTERM), 0);
            srams.push_back(test::ReadBytes(Sram(k)));
            EXPECT_EQ(srams.back().size(), kSram);
        }
        boxes.clear();
        return srams;
    }

    test::ProcessResult Send(const std::string& ports, const std::string& args) const {
        return test::RunCommand("cd " + ShellQuote(dir.Path().string()) + " && " +
                                ShellQuote(MARBEK_CLI) + " send --port " + ShellQuote(ports) + " " +
                                args);
    }

    // Sixteen bytes of a PC option ROM's header at 0x0000: 0x55 0xAA, its size
    // in 512-byte blocks, a jump.
    std::string OptionRom() const {
        const std::string path = dir.File("option.hex");
        test::WriteText(path, ":1000000055AA10EB0E9090909090909090909090B8\n:00000001FF\n");
        return path;
    }

    std::string Sram(std::size_t k) const { return dir.File("sram" + std::to_string(k) + ".bin"); }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::ChildProcess>> boxes;
};

TEST_F(ChecksumSend, TheBoxHoldsTheWholeFixedRange) {
    const std::string device = StartBox();
    // Something else in the box first: 8 KB of 0x00, which the file's gaps
    // must not leave behind.
    const std::string zeros = dir.File("zeros.bin");
    test::WriteBytes(zeros, test::Bytes(k2764, 0x00));
    ASSERT_EQ(Send(device, "--type 2764 " + ShellQuote(zeros)).exitCode, 0);

    const auto run =
        Send(device, "--type 2764 --verify --checksum neg8@0x1FFF " + ShellQuote(OptionRom()));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const test::Bytes sram = StopBoxes().front();
    const test::Bytes image(sram.begin(), sram.begin() + k2764);
    EXPECT_EQ(image[0], 0x55);
    EXPECT_EQ(image[1], 0xAA);
    EXPECT_TRUE(std::all_of(image.begin() + 16, image.end() - 1, [](std::uint8_t b) {
        return b == 0xFF;
    })) << "the gaps went out as 0xFF";
    EXPECT_EQ(std::accumulate(image.begin(), image.end(), 0U) & 0xFFU, 0U)
        << "the ROM's bytes sum to 0";

    const Strings lines = test::Lines(run.out);
    const std::string checksum = "Checksum neg8 0x" + test::HexByte(image.back()) +
                                 " written at 0x1FFF (over 0x0000-0x1FFE)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), checksum), lines.end()) << run.out;
    const std::string crc = "CRC16: " + test::HexWord(Crc16Of(image)) + " ok";
    EXPECT_NE(std::find(lines.begin(), lines.end(), crc), lines.end()) << run.out;
    EXPECT_NE(run.err.find("8192 bytes"), std::string::npos) << run.err;
}

TEST_F(ChecksumSend, ASplitImageIsFixedBeforeItIsDealt) {
    // A 16-bit engine controller's two 2764s: the 16-bit sum of the whole
    // 16 KB image, big-endian at its top, is the high byte of the last word
    // in the even EPROM and the low byte in the odd one.
    const std::string even = StartBox(); // box 0, lane 0
    const std::string ports = even + "," + StartBox();
    const auto run =
        Send(ports, "--split 2 --type 2764 --checksum sum16@0x3FFE " + ShellQuote(OptionRom()));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<test::Bytes> srams = StopBoxes();
    test::Bytes image;
    for (std::size_t i = 0; i < 2 * k2764; ++i) {
        image.push_back(srams[i % 2][i / 2]);
    }
    const unsigned sum = std::accumulate(image.begin(), image.end() - 2, 0U) & 0xFFFFU;
    EXPECT_EQ(image[0x3FFE], sum >> 8);
    EXPECT_EQ(image[0x3FFF], sum & 0xFFU);
    EXPECT_NE(run.out.find("Checksum sum16 0x" + test::HexWord(static_cast<std::uint16_t>(sum)) +
                           " written at 0x3FFE (over 0x0000-0x3FFD)"),
              std::string::npos)
        << run.out;
}

} // namespace
} // namespace marbek
