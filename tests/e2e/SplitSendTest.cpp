// A split send on the wire: one orba-sim on a pseudo-terminal per EPROM of a
// 16- or 32-bit target, each SRAM compared with its lane of the image.
#include "core/Crc16.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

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

// Characters before the frames of a send (D, 1, Q, U, #+8, M+1, E+1, S+8,
// W), then frames of 258; ByteInFrame(n) is a byte inside frame n.
constexpr std::size_t kHead = 27;
std::string ByteInFrame(std::size_t n) {
    return std::to_string(kHead + (n - 1) * 258 + 100);
}

// The lines a command printed on stderr.
Strings ErrorLines(const test::ProcessResult& run) {
    return test::Lines(run.err);
}

// A box that refuses a frame cancels the other, which is still sending (paced,
// about 6 s of frames): it ends "cancelled", never starts, and is left
// between frames.
TEST_F(SplitSend, AFailingBoxFailsTheSendAndStopsTheOtherCleanly) {
    const std::string file = dir.File("rom.bin");
    test::WriteBytes(file, test::RandomBytes(40, 65536));
    const std::string ports = StartBoxes(
        2, {{"--pace", "--transcript-out", dir.File("wire0.txt")}, {"--nak-at", ByteInFrame(3)}});

    const auto run = Send(ports, "--split 2 --type 27256 " + ShellQuote(file));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const Strings err = ErrorLines(run);
    ASSERT_GE(err.size(), 2U) << run.err;
    EXPECT_EQ(err[err.size() - 2],
              "marbek-cli: send to " + devices[0] + " (lane 0) cancelled: another box failed");
    EXPECT_EQ(err.back(), "marbek-cli: send to " + devices[1] +
                              " (lane 1) failed: frame 3 was not acknowledged (NAK); no box was "
                              "started");
    EXPECT_NE(run.out.find(devices[0] + ": Transfer cancelled\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(devices[0] + ": End Data transfer\n"), std::string::npos) << run.out;

    // Never left inside a frame: what the first box received after "W" is
    // whole frames (a count, then that many bytes as hex digits), then the
    // frame of count 00 that closes the write.
    (void)StopBoxes();
    const std::string wire = test::ReadText(dir.File("wire0.txt"));
    EXPECT_EQ(wire.find('J'), std::string::npos);
    std::size_t at = wire.find('W');
    ASSERT_NE(at, std::string::npos);
    for (++at; at + 2 <= wire.size() && wire.substr(at, 2) != "00";) {
        const std::size_t count = std::stoul(wire.substr(at, 2), nullptr, 16);
        const std::string data = wire.substr(at + 2, 2 * count);
        ASSERT_EQ(data.size(), 2 * count) << "a frame was cut";
        ASSERT_EQ(data.find_first_not_of("0123456789ABCDEF"), std::string::npos)
            << "a frame was cut";
        at += 2 + 2 * count;
    }
    EXPECT_EQ(wire.substr(at), "00");
}

// All or nothing: the box that has taken all its frames, its CRC and its
// verify waits for the other before its start command; when the other's
// frame 233 of 256 goes unanswered, it ends without "J" (its SRAM holds its
// lane, its emulation stays off), and the last line says no box was started.
TEST_F(SplitSend, NoBoxStartsUnlessEveryBoxConfirmedItsData) {
    const std::string file = dir.File("rom.bin");
    const test::Bytes rom = test::RandomBytes(42, 65536);
    test::WriteBytes(file, rom);
    const std::string ports =
        StartBoxes(2, {{"--verify-delay", "0", "--transcript-out", dir.File("wire0.txt")},
                       {"--silent-from", ByteInFrame(233)}});

    const auto run = Send(ports, "--split 2 --type 27256 --verify " + ShellQuote(file));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(devices[0] + ": Verfiy Data ok\n"), std::string::npos) << run.out;
    const Strings err = ErrorLines(run);
    ASSERT_EQ(err.size(), 2U) << run.err;
    EXPECT_EQ(err[0],
              "marbek-cli: send to " + devices[0] + " (lane 0) cancelled: another box failed");
    EXPECT_EQ(err[1], "marbek-cli: send to " + devices[1] +
                          " (lane 1) failed: frame 233 got no answer in time; no box was started");
    const std::vector<test::Bytes> srams = StopBoxes();
    const std::string wire = test::ReadText(dir.File("wire0.txt"));
    EXPECT_NE(wire.find('V'), std::string::npos);
    EXPECT_EQ(wire.find('J'), std::string::npos) << "box 0 was started";
    const test::Bytes lane = Lane(rom, 2, 0);
    EXPECT_TRUE(std::equal(lane.begin(), lane.end(), srams[0].begin()));
}

// A port list that does not name one port per box is a usage error, and no
// box hears of it.
TEST_F(SplitSend, NeedsOnePortPerBox) {
    const std::string file = dir.File("rom.bin");
    test::WriteBytes(file, test::RandomBytes(43, 4096));
    StartBoxes(3, {{"--transcript-out", dir.File("wire0.txt")}});
    for (const std::string& ports :
         {devices[0], devices[0] + "," + devices[1] + "," + devices[2]}) {
        SCOPED_TRACE(ports);
        const auto run = Send(ports, "--split 2 --type 2764 " + ShellQuote(file));
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_EQ(run.err, "marbek-cli: --split 2 needs 2 ports, one per box: --port P0,P1\n");
        EXPECT_EQ(run.out, "");
    }
    (void)StopBoxes();
    EXPECT_EQ(test::ReadText(dir.File("wire0.txt")), "");
}

// A split send that succeeds ends with one summary line; with -q it is all
// that is printed.
TEST_F(SplitSend, EndsWithOneSummaryLineAndQuietPrintsOnlyThat) {
    const std::string file = dir.File("rom.bin");
    const test::Bytes rom = test::RandomBytes(44, 4096);
    test::WriteBytes(file, rom);
    const std::string ports = StartBoxes(2);
    const std::string crcs = "0x" + test::HexWord(Crc16Of(Lane(rom, 2, 0))) + ", 0x" +
                             test::HexWord(Crc16Of(Lane(rom, 2, 1)));
    const std::string summary = "^marbek-cli: sent 2 x 2048 bytes to " + devices[0] + ", " +
                                devices[1] + " in [0-9]+\\.[0-9] s \\(CRC16 " + crcs;
    for (const std::string& options : {std::string("-q"), std::string("--verify")}) {
        SCOPED_TRACE(options);
        const auto run = Send(ports, "--split 2 --type 2764 " + options + " " + ShellQuote(file));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const Strings err = ErrorLines(run);
        ASSERT_EQ(err.size(), 1U) << run.err;
        EXPECT_TRUE(std::regex_search(
            err[0], std::regex(summary + (options == "-q" ? "\\)$" : ", verified\\)$"))))
            << err[0];
        EXPECT_EQ(run.out.empty(), options == "-q") << run.out;
    }
    (void)StopBoxes();
}

// A stop signal that comes while another box fails: the send was stopped,
// and says so in its exit status. Box 1's verify fails after 1 s; box 0,
// whose verify (4 s) a stop cannot cut short, is in it by then, is still in
// it when the signal comes, and ends after both. Had box 0 not begun its
// verify before box 1 failed, it would stop for the other box's failure
// before the signal came: the order is checked, not assumed.
TEST_F(SplitSend, AStopSignalWhileABoxFailsEndsAsStopped) {
    const std::string file = dir.File("rom.bin");
    test::WriteBytes(file, test::RandomBytes(45, 4096));
    const std::string ports =
        StartBoxes(2, {{"--verify-delay", "4000", "--transcript-out", dir.File("wire0.txt")},
                       {"--verify-delay", "1000", "--nak-on", "V"}});
    test::ChildProcess sender(
        {MARBEK_CLI, "send", "--split", "2", "--type", "2764", "--verify", "--port", ports, file});
    bool box0Verifies = false;
    for (std::string line; line != devices[1] + ": Verfiy Data Error, abort Simulation !";) {
        line = sender.ReadLine(10000);
        box0Verifies = box0Verifies || line == devices[0] + ": Verfiy Data start";
    }
    ASSERT_TRUE(box0Verifies) << "box 1 failed before box 0 began its verify";
    EXPECT_EQ(sender.Stop(SIGINT, 10000), 128 + SIGINT);
    (void)StopBoxes();
    EXPECT_EQ(test::ReadText(dir.File("wire0.txt")).find('J'), std::string::npos);
}

// send --watch with --split: each change goes to every box, its lane each,
// and ends with the summary line; Ctrl-C then ends the watch with status 0.
TEST_F(SplitSend, WatchSendsEachChangeToEveryBox) {
    const std::string file = dir.File("rom.bin");
    const test::Bytes first = test::RandomBytes(46, 4096);
    const test::Bytes second = test::RandomBytes(47, 4096);
    test::WriteBytes(file, first);
    const std::string ports = StartBoxes(2);
    test::ChildProcess watcher(
        {MARBEK_CLI, "send", "--split", "2", "--type", "2764", "--watch", "--port", ports, file},
        test::ErrorOutput::Capture);
    const auto expectSummary = [&watcher] {
        std::string line;
        do {
            line = watcher.ReadErrorLine(20000);
        } while (!line.starts_with("marbek-cli: sent "));
        EXPECT_TRUE(line.starts_with("marbek-cli: sent 2 x 2048 bytes to ")) << line;
    };
    expectSummary();
    test::WriteBytes(dir.File("rom.bin.tmp"), second);
    std::filesystem::rename(dir.File("rom.bin.tmp"), file);
    expectSummary();
    EXPECT_EQ(watcher.Stop(SIGINT, 10000), 0);
    const std::vector<test::Bytes> srams = StopBoxes();
    for (std::size_t k = 0; k < 2; ++k) {
        const test::Bytes lane = Lane(second, 2, k);
        EXPECT_TRUE(std::equal(lane.begin(), lane.end(), srams[k].begin())) << "lane " << k;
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
