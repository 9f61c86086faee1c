// A split send on the wire: one orba-sim on a pseudo-terminal per EPROM of a
// 16- or 32-bit target, each SRAM compared with its lane of the image.
#include "core/Crc16.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <gtest/gtest.h>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

constexpr std::size_t kSram = 2 * 65536;

class SplitSend : public testing::Test {
  protected:
    // Starts one box per lane (with its options); returns "DEV0,DEV1,...".
    std::string StartBoxes(std::size_t count, const std::vector<Strings>& options = {}) {
        std::string ports;
        for (std::size_t k = 0; k < count; ++k) {
            Strings argv{MARBEK_ORBA_SIM, "--sram-out", Sram(k)};
            if (k < options.size()) {
                argv.insert(argv.end(), options[k].begin(), options[k].end());
            }
            boxes.push_back(std::make_unique<test::ChildProcess>(argv));
            devices.push_back(boxes.back()->ReadLine());
            ports += (k == 0 ? "" : ",") + devices.back();
        }
        return ports;
    }

    // Ends every box; returns their SRAMs.
    std::vector<test::Bytes> StopBoxes() {
        std::vector<test::Bytes> srams;
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            EXPECT_EQ(boxes[k]->Stop(SIGTERM), 0);
            srams.push_back(test::ReadBytes(Sram(k)));
        }
        boxes.clear();
        return srams;
    }

    test::ProcessResult Send(const std::string& ports, const std::string& args) {
        return test::RunCommand("cd " + ShellQuote(dir.Path().string()) + " && " +
                                ShellQuote(MARBEK_CLI) + " send --port " + ShellQuote(ports) + " " +
                                args);
    }

    std::string Sram(std::size_t k) const { return dir.File("sram" + std::to_string(k) + ".bin"); }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::ChildProcess>> boxes;
    Strings devices;
};

// Lane k of bytes: bytes k, k + lanes, ...
test::Bytes Lane(const test::Bytes& bytes, std::size_t lanes, std::size_t k) {
    test::Bytes lane;
    for (std::size_t i = k; i < bytes.size(); i += lanes) {
        lane.push_back(bytes[i]);
    }
    return lane;
}

class SplitLanes : public SplitSend, public testing::WithParamInterface<std::size_t> {};

TEST_P(SplitLanes, EachBoxHoldsItsLane) {
    const std::size_t lanes = GetParam();
    // A 68000's ROM at 0x40000 built as S-records, 4 KB per EPROM.
    const test::Bytes rom = test::RandomBytes(30 + static_cast<std::uint32_t>(lanes), 4096 * lanes);
    const std::string bin = dir.File("rom.bin");
    const std::string srec = dir.File("rom.s28");
    test::WriteBytes(bin, rom);
    ASSERT_EQ(test::RunCommand("srec_cat " + ShellQuote(bin) + " -binary -offset 0x40000 -o " +
                               ShellQuote(srec) + " -motorola -address-length=3")
                  .exitCode,
              0);
    const std::string ports = StartBoxes(lanes);

    const auto run =
        Send(ports, "--split " + std::to_string(lanes) +
                        " --type 2732 --base 0x40000 --verify --log " + ShellQuote(srec));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (std::size_t k = 0; k < lanes; ++k) {
        const test::Bytes lane = Lane(rom, lanes, k);
        const std::string prefix = devices[k] + ": ";
        const Strings out = test::Lines(run.out);
        EXPECT_NE(std::find(out.begin(), out.end(),
                            prefix + "CRC16: " + test::HexWord(Crc16Of(lane)) + " ok"),
                  out.end())
            << run.out;
        // The box's log holds its lines, without the prefix.
        Strings own;
        for (const std::string& line : out) {
            if (line.starts_with(prefix)) {
                own.push_back(line.substr(prefix.size()));
            }
        }
        const Strings log = test::Lines(
            test::ReadText(dir.File("EpromOrbaMem1-lane" + std::to_string(k) + ".log")));
        EXPECT_EQ(log, own);
    }
    const std::vector<test::Bytes> srams = StopBoxes();
    for (std::size_t k = 0; k < lanes; ++k) {
        ASSERT_EQ(srams[k].size(), kSram);
        const test::Bytes lane = Lane(rom, lanes, k);
        EXPECT_TRUE(std::equal(lane.begin(), lane.end(), srams[k].begin())) << "lane " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, SplitLanes, testing::Values(2U, 4U),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(SplitSend, AFailingBoxFailsTheSendAndStopsTheOtherCleanly) {
    const std::string file = dir.File("rom.bin");
    test::WriteBytes(file, test::RandomBytes(40, 16384));
    // The second box NAKs its third frame: D, 1, Q, U, #+8, M+1, E+1, S+8,
    // W are 27 characters, then frames of 258.
    const std::string ports = StartBoxes(2, {{"--transcript-out", dir.File("wire0.txt")},
                                             {"--nak-at", std::to_string(27 + 2 * 258 + 1)}});

    const auto run = Send(ports, "--split 2 --type 2764 " + ShellQuote(file));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("marbek-cli: send to " + devices[1] +
                           " (lane 1) failed: frame 3 was not acknowledged (NAK)"),
              std::string::npos)
        << run.err;
    // The first box either finished or was cancelled between frames, and
    // ended its send as always.
    EXPECT_NE(run.out.find(devices[0] + ": End Data transfer\n"), std::string::npos) << run.out;
    const bool cancelled = run.out.find(devices[0] + ": Transfer cancelled\n") != std::string::npos;
    EXPECT_EQ(run.err.find("send to " + devices[0] + " (lane 0) cancelled: another box failed") !=
                  std::string::npos,
              cancelled)
        << run.err;

    // Never left inside a frame: what the first box received after "W" is
    // whole frames (a count, then that many bytes as hex digits), up to
    // what followed them ("&" of a finished send) or the end.
    (void)StopBoxes();
    const std::string wire = test::ReadText(dir.File("wire0.txt"));
    std::size_t at = wire.find('W'); // none: cancelled before its frames began
    for (at = at == std::string::npos ? wire.size() : at + 1;
         at + 2 <= wire.size() && std::isxdigit(static_cast<unsigned char>(wire[at]));) {
        const std::size_t count = std::stoul(wire.substr(at, 2), nullptr, 16);
        const std::string data = wire.substr(at + 2, 2 * count);
        ASSERT_EQ(data.size(), 2 * count) << "a frame was cut";
        ASSERT_EQ(data.find_first_not_of("0123456789ABCDEF"), std::string::npos)
            << "a frame was cut";
        at += 2 + 2 * count;
    }
}

TEST_F(SplitSend, AStopSignalCancelsEveryBox) {
    const std::string file = dir.File("rom.bin");
    test::WriteBytes(file, test::RandomBytes(41, 65536));
    const std::string ports = StartBoxes(2, {{"--pace"}, {"--pace"}});
    test::ChildProcess sender(
        {MARBEK_CLI, "send", "--split", "2", "--type", "27256", "--port", ports, file});
    // Both boxes have begun their frames (about 6 s each, paced).
    for (int started = 0; started < 2;) {
        const std::string line = sender.ReadLine(10000);
        started += line.ends_with(": EPROM Type 27256 aktiv") ? 1 : 0;
    }
    EXPECT_EQ(sender.Stop(SIGINT, 10000), 128 + SIGINT);
    int cancelled = 0;
    for (int ended = 0; ended < 2;) {
        const std::string line = sender.ReadLine(5000);
        cancelled += line.ends_with(": Transfer cancelled") ? 1 : 0;
        ended += line.ends_with(": End Data transfer") ? 1 : 0;
    }
    EXPECT_EQ(cancelled, 2);
    (void)StopBoxes();
}

} // namespace
} // namespace marbek
