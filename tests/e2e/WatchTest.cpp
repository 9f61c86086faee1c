// `marbek-cli send --watch` against orba-sim on a real pseudo-terminal: the
// file is rewritten the ways build tools and editors do it, and the box's
// SRAM shows which images arrived.
#include "core/Crc16.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;

// An image written at a place of its own in the box, so that the SRAM tells
// every image that arrived apart.
struct Image {
    std::uint32_t start;
    Bytes bytes;

    [[nodiscard]] std::string CrcOkLine() const {
        return "CRC16: " + test::HexWord(Crc16Of(bytes)) + " ok";
    }
};

Image MakeImage(std::uint32_t seed, std::uint32_t start) {
    return {start, test::RandomBytes(seed, 256)};
}

class Watch : public testing::Test {
  protected:
    void SetUp() override {
        box = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{MARBEK_ORBA_SIM, "--sram-out", dir.File("sram.bin")});
        device = box->ReadLine();
    }

    // The Intel HEX text of an image, as srec_cat writes it.
    std::string HexText(const Image& image) {
        test::WriteBytes(dir.File("image.bin"), image.bytes);
        const auto run =
            test::RunCommand("srec_cat " + ShellQuote(dir.File("image.bin")) + " -binary -offset " +
                             std::to_string(image.start) + " -o - -intel");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    void WriteInPlace(const std::string& text) { test::WriteText(file, text); }

    // Writes a new file beside it and renames it over the watched one.
    void ReplaceByRename(const std::string& text) {
        test::WriteText(dir.File("image.hex.tmp"), text);
        std::filesystem::rename(dir.File("image.hex.tmp"), file);
    }

    void StartWatching() {
        watcher = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            MARBEK_CLI, "send", "--verify", "--port", device, "--watch", file});
    }

    // Reads the watcher's lines up to one that `until` accepts; returns them all.
    std::vector<std::string> ReadThrough(const std::string& until) {
        std::vector<std::string> lines;
        do {
            lines.push_back(watcher->ReadLine(20000));
        } while (lines.back() != until);
        return lines;
    }

    // Reads one whole send and checks that the box took this image.
    void ExpectSent(const Image& image) {
        const auto lines = ReadThrough("End Data transfer");
        EXPECT_NE(std::find(lines.begin(), lines.end(), image.CrcOkLine()), lines.end())
            << "the send that followed was not of the image at " << image.start;
    }

    // The next send must announce the change first.
    void ExpectChangeAndSent(const Image& image) {
        const std::string announced = watcher->ReadLine(20000);
        EXPECT_NE(announced.find("image.hex changed: sending"), std::string::npos) << announced;
        ExpectSent(image);
    }

    // Ends the watcher with Ctrl-C, then the box; returns half 1 of its SRAM.
    Bytes StopAll() {
        EXPECT_EQ(watcher->Stop(SIGINT), 0) << "Ctrl-C must end watching with status 0";
        EXPECT_EQ(box->Stop(SIGTERM), 0);
        return test::ReadBytes(dir.File("sram.bin"));
    }

    static void ExpectInSram(const Bytes& sram, const Image& image) {
        ASSERT_GE(sram.size(), image.start + image.bytes.size());
        EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), sram.begin() + image.start))
            << "the image at " << image.start << " is not in the box";
    }

    test::TempDir dir;
    std::string file = dir.File("image.hex");
    std::string device;
    std::unique_ptr<test::ChildProcess> box;
    std::unique_ptr<test::ChildProcess> watcher;
};

TEST_F(Watch, SendsEachRewriteInPlaceOrByRename) {
    const Image first = MakeImage(1, 0x0000);
    const Image rewritten = MakeImage(2, 0x1000);
    const Image renamed = MakeImage(3, 0x2000);
    const Image again = MakeImage(4, 0x3000);
    WriteInPlace(HexText(first));
    StartWatching();
    ExpectSent(first);

    WriteInPlace(HexText(rewritten));
    ExpectChangeAndSent(rewritten);
    ReplaceByRename(HexText(renamed));
    ExpectChangeAndSent(renamed);
    WriteInPlace(HexText(again));
    ExpectChangeAndSent(again);

    const Bytes sram = StopAll();
    for (const Image& image : {first, rewritten, renamed, again}) {
        ExpectInSram(sram, image);
    }
}

TEST_F(Watch, WaitsUntilAHalfWrittenFileIsComplete) {
    const Image first = MakeImage(5, 0x0000);
    const Image slow = MakeImage(6, 0x4000);
    const Image next = MakeImage(7, 0x5000);
    WriteInPlace(HexText(first));
    StartWatching();
    ExpectSent(first);

    // Half the records, a pause well inside the settle time, then the rest:
    // the first half alone would load fine and must still not be sent.
    const std::string text = HexText(slow);
    const std::size_t cut = text.find('\n', text.size() / 2) + 1;
    WriteInPlace(text.substr(0, cut));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        out << text.substr(cut);
    }
    ExpectChangeAndSent(slow);
    // Had the half been sent, this would be the complete file's send instead.
    WriteInPlace(HexText(next));
    ExpectChangeAndSent(next);

    ExpectInSram(StopAll(), slow);
}

TEST_F(Watch, ReportsACorruptFileAndTheBoxKeepsTheLastGoodImage) {
    const Image good = MakeImage(8, 0x0100);
    const Image other = MakeImage(9, 0x0100);
    WriteInPlace(HexText(good));
    StartWatching();
    ExpectSent(good);

    // The same place with other bytes, and a wrong checksum in line 3.
    std::string corrupt = HexText(other);
    const std::size_t line3 = corrupt.find('\n', corrupt.find('\n') + 1) + 1;
    const std::size_t checksum = corrupt.find('\n', line3) - 1;
    corrupt[checksum] = corrupt[checksum] == '0' ? '1' : '0';
    WriteInPlace(corrupt);
    const auto lines = ReadThrough("Bad record in line 3");
    EXPECT_NE(lines.front().find("changed: sending"), std::string::npos);

    ExpectInSram(StopAll(), good);
}

} // namespace
} // namespace marbek
