// Whole transfers through a real pseudo-terminal: marbek-cli with the
// serial port on one side, orba-sim on the other.
#include "core/Crc16.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

constexpr std::size_t kHalf = 65536;

class PtyTransfer : public testing::Test {
  protected:
    // Starts the box with extra options; returns its device path.
    std::string StartBox(const Strings& options = {}) {
        Strings argv{MARBEK_ORBA_SIM, "--sram-out", dir.File("sram.bin")};
        argv.insert(argv.end(), options.begin(), options.end());
        box = std::make_unique<test::ChildProcess>(argv);
        return box->ReadLine();
    }

    // Ends the box and returns its 128 KB SRAM.
    test::Bytes StopBox() {
        EXPECT_EQ(box->Stop(SIGTERM), 0);
        return test::ReadBytes(dir.File("sram.bin"));
    }

    test::ProcessResult Send(const std::string& device, const std::string& file,
                             const std::string& extra) {
        return test::RunCommand("cd " + ShellQuote(dir.Path().string()) + " && " +
                                ShellQuote(MARBEK_CLI) + " send --log --verify --port " +
                                ShellQuote(device) + " " + extra + " " + ShellQuote(file));
    }

    test::TempDir dir;
    std::unique_ptr<test::ChildProcess> box;
};

struct ImageCase {
    std::size_t size;
    std::uint32_t start;
    int image;
};

void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.size << " bytes at " << c.start << " into image " << c.image;
}

class PtyImages : public PtyTransfer, public testing::WithParamInterface<ImageCase> {};

TEST_P(PtyImages, LandInTheBoxByteForByte) {
    const ImageCase& c = GetParam();
    const test::Bytes image =
        test::RandomBytes(static_cast<std::uint32_t>(c.size + c.start), c.size);
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, image);
    const std::string device = StartBox();

    const auto run =
        Send(device, file,
             "--image " + std::to_string(c.image) + " --offset " + std::to_string(c.start));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string crcLine = "CRC16: " + test::HexWord(Crc16Of(image)) + " ok";
    const Strings lines = test::Lines(run.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), crcLine), lines.end()) << run.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Verfiy Data ok"), lines.end()) << run.out;
    const std::string logName = c.image == 1 ? "EpromOrbaMem1.log" : "EpromOrbaMem2.log";
    EXPECT_EQ(test::Lines(test::ReadText(dir.File(logName))),
              Strings(lines.begin() + 4, lines.end()));

    const test::Bytes sram = StopBox();
    ASSERT_EQ(sram.size(), 2 * kHalf);
    const auto half = sram.begin() + static_cast<std::ptrdiff_t>((c.image - 1) * kHalf);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), half + c.start));
}

INSTANTIATE_TEST_SUITE_P(Images, PtyImages,
                         testing::Values(ImageCase{65536, 0, 1}, ImageCase{1000, 0x4321, 2}));

TEST_F(PtyTransfer, BoxHangingUpMidwayEndsCleanly) {
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(9, 8192));
    const std::string device = StartBox({"--hangup-after", "3000"});

    const auto run = Send(device, file, "");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const Strings lines = test::Lines(run.out);
    ASSERT_GE(lines.size(), 4U);
    // One line names the vanished device; the closing step and the summary follow.
    EXPECT_EQ(lines[lines.size() - 4].rfind("Error COMPORT: ", 0), 0U) << run.out;
    EXPECT_EQ(lines[lines.size() - 4].find("[0x"), std::string::npos) << run.out;
    EXPECT_EQ(lines.back(), "End Data transfer");
    EXPECT_EQ(test::Lines(test::ReadText(dir.File("EpromOrbaMem1.log"))),
              Strings(lines.begin() + 4, lines.end()));
    EXPECT_EQ(run.err.find("QSocketNotifier"), std::string::npos) << run.err;
}

// A box that answers every ACK twice, through a real device: the spare ACK
// is dropped before each character and frame, so the image still lands, and
// a NAK of the start command is not hidden behind it.
TEST_F(PtyTransfer, StaleAcksAreDroppedOnTheWire) {
    const test::Bytes image = test::RandomBytes(11, 4096);
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, image);

    const auto good = Send(StartBox({"--double-ack"}), file, "");
    EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
    const test::Bytes sram = StopBox();
    ASSERT_EQ(sram.size(), 2 * kHalf);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), sram.begin()));

    const auto refused = Send(StartBox({"--double-ack", "--nak-on", "J"}), file, "");
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_EQ(test::Lines(refused.err).back(),
              "marbek-cli: send failed: command 'J' was not acknowledged (NAK)")
        << refused.err;
    (void)StopBox();
}

TEST_F(PtyTransfer, FailedFrameIsNamedOnStderr) {
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(12, 1024));
    // D, 1, Q, U, #+8, M+1, E+1, S+8, W: 27 characters, then frames of 258.
    const auto run = Send(StartBox({"--nak-at", std::to_string(27 + 2 * 258 + 1)}), file, "");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(test::Lines(run.err).back(),
              "marbek-cli: send failed: frame 3 was not acknowledged (NAK)")
        << run.err;
    (void)StopBox();
}

// A frame the box does not acknowledge, in the first, a middle and the last
// of 8 frames: a NAK, or an answer that comes 2 s late (no answer in time,
// from a box that lives on). The send fails naming the frame, and the box
// takes the next command at once: the connection test right after works the
// first time, and so does a whole send, which then lands in the box.
struct FrameFault {
    std::string name;
    std::string option; // --nak-at N or --delay-at N:MS
    int frame;          // 1 to 8
    std::string why;
};

void PrintTo(const FrameFault& c, std::ostream* out) {
    *out << c.name;
}

// A byte inside frame n of a send of 1024 bytes (27 characters before the
// frames, then frames of 258).
std::string ByteInFrame(int n) {
    return std::to_string(27 + (n - 1) * 258 + 100);
}

class PtyFrameFaults : public PtyTransfer, public testing::WithParamInterface<FrameFault> {};

TEST_P(PtyFrameFaults, LeaveTheBoxInStep) {
    const FrameFault& c = GetParam();
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(23, 1024));
    const std::string trigger = ByteInFrame(c.frame) + (c.option == "--delay-at" ? ":2000" : "");
    const std::string device = StartBox({c.option, trigger});
    const auto failed = Send(device, file, "");
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_EQ(test::Lines(failed.err).back(),
              "marbek-cli: send failed: frame " + std::to_string(c.frame) + " " + c.why)
        << failed.err;

    const auto test =
        test::RunCommand(ShellQuote(MARBEK_CLI) + " test --port " + ShellQuote(device));
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    EXPECT_EQ(test::Lines(test.out).back(), "Test ok, Interface ok!") << test.out;
    const test::Bytes next = test::RandomBytes(24, 4096);
    const std::string nextFile = dir.File("next.bin");
    test::WriteBytes(nextFile, next);
    const auto sent = Send(device, nextFile, "");
    EXPECT_EQ(sent.exitCode, 0) << sent.out << sent.err;
    const test::Bytes sram = StopBox();
    ASSERT_EQ(sram.size(), 2 * kHalf);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), sram.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    FirstMiddleLast, PtyFrameFaults,
    testing::Values(FrameFault{"NakInTheFirst", "--nak-at", 1, "was not acknowledged (NAK)"},
                    FrameFault{"NakInAMiddle", "--nak-at", 4, "was not acknowledged (NAK)"},
                    FrameFault{"NakInTheLast", "--nak-at", 8, "was not acknowledged (NAK)"},
                    FrameFault{"LateInTheFirst", "--delay-at", 1, "got no answer in time"},
                    FrameFault{"LateInAMiddle", "--delay-at", 4, "got no answer in time"},
                    FrameFault{"LateInTheLast", "--delay-at", 8, "got no answer in time"}),
    [](const auto& info) { return info.param.name; });

// A box that falls silent for good inside a frame: the send fails within its
// bounds, and the box got the frame of count 00 after the frame (which it
// took, its answer lost): had it come back, it would take commands.
class PtySilentFrame : public PtyTransfer, public testing::WithParamInterface<int> {};

TEST_P(PtySilentFrame, GetsTheWriteClosed) {
    const int frame = GetParam();
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(25, 1024));
    const std::string wire = dir.File("wire.txt");
    const std::string device =
        StartBox({"--silent-from", ByteInFrame(frame), "--transcript-out", wire});
    const auto failed = Send(device, file, "");
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_EQ(test::Lines(failed.err).back(),
              "marbek-cli: send failed: frame " + std::to_string(frame) + " got no answer in time")
        << failed.err;
    (void)StopBox();
    EXPECT_EQ(test::ReadText(wire).substr(27 + std::size_t(frame) * 258), "00");
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, PtySilentFrame, testing::Values(1, 4, 8),
                         [](const auto& info) { return "Frame" + std::to_string(info.param); });

// A stop signal during a paced send ends it at its next step: nothing more
// reaches the box, the memo ends as a failed send does, and the exit status
// is that of the signal.
class PtySignals : public PtyTransfer, public testing::WithParamInterface<int> {};

TEST_P(PtySignals, CancelTheSendAtItsNextStep) {
    const int signal = GetParam();
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(13, kHalf));
    const std::string device = StartBox({"--pace", "--transcript-out", dir.File("wire.txt")});
    test::ChildProcess sender({MARBEK_CLI, "send", "--port", device, file});
    for (std::string line; line != "EPROM Type 27512 aktiv";) {
        line = sender.ReadLine(10000); // the frames follow at once, for about 13 s
    }
    EXPECT_EQ(sender.Stop(signal, 10000), 128 + signal);
    Strings rest;
    for (std::string line; line != "End Data transfer";) {
        line = sender.ReadLine(5000);
        rest.push_back(line);
    }
    EXPECT_NE(std::find(rest.begin(), rest.end(), "Transfer cancelled"), rest.end());
    (void)StopBox();
    const std::string wire = test::ReadText(dir.File("wire.txt"));
    EXPECT_LT(wire.size(), kHalf) << "the send ran to its end";
    EXPECT_EQ(wire.find('&'), std::string::npos);
    EXPECT_EQ(wire.find('J'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, PtySignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::to_string(info.param); });

// Stopped midway, a send leaves the box able to take the next command at
// once: the connection test right after it works the first time, and so does
// a whole send, which then lands in the box.
TEST_F(PtyTransfer, StoppedSendLeavesTheBoxInStep) {
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(21, kHalf));
    const std::string device = StartBox({"--pace"});
    {
        test::ChildProcess sender({MARBEK_CLI, "send", "--port", device, file});
        for (std::string line; line != "EPROM Type 27512 aktiv";) {
            line = sender.ReadLine(10000);
        }
        // About a quarter of the 13 s of frames.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_EQ(sender.Stop(SIGINT, 10000), 128 + SIGINT);
    }
    const auto test =
        test::RunCommand(ShellQuote(MARBEK_CLI) + " test --port " + ShellQuote(device));
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    EXPECT_EQ(test::Lines(test.out).back(), "Test ok, Interface ok!") << test.out;

    const test::Bytes next = test::RandomBytes(22, 2048);
    const std::string nextFile = dir.File("next.bin");
    test::WriteBytes(nextFile, next);
    const auto run = Send(device, nextFile, "");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const test::Bytes sram = StopBox();
    ASSERT_EQ(sram.size(), 2 * kHalf);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), sram.begin()));
}

TEST_F(PtyTransfer, ConnectionTestThroughTheDevice) {
    const std::string device = StartBox({"--status", "READY"});
    const auto run =
        test::RunCommand(ShellQuote(MARBEK_CLI) + " test --port " + ShellQuote(device));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(test::Lines(run.out).back(), "Test ok, Interface ok!");
    EXPECT_EQ(test::Lines(run.out).at(5), "Status - READY");
    ASSERT_EQ(test::Lines(run.err).size(), 1U) << run.err;
    EXPECT_EQ(run.err.rfind("marbek-cli: tested " + device + " in ", 0), 0U) << run.err;
}

} // namespace
} // namespace marbek
