// A few faults of the step table (FaultTableTest) again through the real
// programs: marbek-cli with the serial port on one side of a pseudo-terminal,
// orba-sim with a fault option on the other. What the user sees: the status
// line (for a hang-up, the port's own text), the closing step, exit status 1,
// the log file complete, and the device no longer held by marbek-cli.
#include "core/Crc16.h"
#include "link/Status.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace marbek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using Strings = std::vector<std::string>;

struct PtyCase {
    const char* name;
    bool download;          // else: the switch to half 1 with a 100 ms reset
    Strings boxOptions;     // the fault
    std::string statusLine; // empty: a hang-up, "Error COMPORT: " and the port's text
    bool crcOfWholeImage;   // download: the closing CRC is of the whole image, else 0000
};

void PrintTo(const PtyCase& c, std::ostream* out) {
    *out << c.name;
}

// The programs that hold path open, by their executable.
// The processes that hold path open, by process id.
std::set<pid_t> HoldersOf(const std::string& path) {
    std::set<pid_t> holders;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            if (fs::read_symlink(fd.path(), error) == path) {
                holders.insert(static_cast<pid_t>(std::stol(pid)));
            }
        }
    }
    return holders;
}

class PtyFaults : public testing::TestWithParam<PtyCase> {
  protected:
    test::TempDir dir;
};

constexpr std::size_t kSize = 300;

TEST_P(PtyFaults, ShowTheStatusLineCloseTheDeviceAndFail) {
    const PtyCase& c = GetParam();
    const test::Bytes image = test::RandomBytes(11, kSize);
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, image);

    Strings argv{MARBEK_ORBA_SIM, "--verify-delay", "0"};
    argv.insert(argv.end(), c.boxOptions.begin(), c.boxOptions.end());
    test::ChildProcess box(argv);
    const std::string device = box.ReadLine();

    const std::string command = c.download
                                    ? " send --offset 256 --verify --reset 50 " + ShellQuote(file)
                                    : " switch 1 --reset 100";
    const auto run =
        test::RunCommand("cd " + ShellQuote(dir.Path().string()) + " && " + ShellQuote(MARBEK_CLI) +
                         command + " --log --port " + ShellQuote(device));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const Strings lines = test::Lines(run.out);

    // The line that names the failure, then the closing lines.
    std::size_t failure = 0;
    while (failure < lines.size() && !lines[failure].starts_with("Error ")) {
        ++failure;
    }
    ASSERT_LT(failure, lines.size()) << run.out;
    if (c.statusLine.empty()) {
        EXPECT_TRUE(lines[failure].starts_with("Error COMPORT: ")) << lines[failure];
        EXPECT_EQ(lines[failure].find("[0x"), std::string::npos)
            << "a port failure has no status code";
        EXPECT_GT(lines[failure].size(), std::string("Error COMPORT: ").size());
    } else {
        EXPECT_EQ(lines[failure], c.statusLine);
    }
    Strings closing;
    if (c.download) {
        const test::Bytes none;
        closing.push_back("CRC16: " + test::HexWord(Crc16Of(c.crcOfWholeImage ? image : none)) +
                          " ok");
        ASSERT_GE(lines.size(), failure + 3) << run.out;
        closing.push_back(lines[lines.size() - 2]); // the download time varies
        EXPECT_TRUE(closing.back().starts_with("ORBA Download Time: ")) << closing.back();
        closing.push_back("End Data transfer");
    } else {
        closing.push_back(" Switch ok");
    }
    EXPECT_EQ(Strings(lines.begin() + static_cast<std::ptrdiff_t>(failure) + 1, lines.end()),
              closing)
        << run.out;

    // The log file holds the whole run, from the date line to the last line.
    const Strings log = test::Lines(
        test::ReadText(dir.File(c.download ? "EpromOrbaMem1.log" : "EpromOrbaSwitch1.log")));
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.front().starts_with("Date emulation: "));
    ASSERT_LE(log.size(), lines.size());
    EXPECT_EQ(log, Strings(lines.end() - static_cast<std::ptrdiff_t>(log.size()), lines.end()));

    // Nobody but the box itself holds the device now. Only while the box
    // still holds it is the path this test's pseudo-terminal: after a
    // hang-up the box has given it back, and whoever asks for one next
    // (another test running beside this one) gets the same path.
    const std::set<pid_t> holders = HoldersOf(device);
    if (holders.contains(box.Pid())) {
        EXPECT_EQ(holders, std::set<pid_t>{box.Pid()}) << device << " still held";
    }
    EXPECT_EQ(box.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PtyFaults,
    testing::Values(
        PtyCase{"DownloadNakOnSize", true, {"--nak-on", "S"}, ResultLine(STATUS_NAK), false},
        PtyCase{"DownloadStrayOnCrc", true, {"--stray-on", "&"}, ResultLine(STATUS_NOT_ACK), true},
        PtyCase{"DownloadCrystalWithoutCr",
                true,
                {"--no-cr-on", "Q"},
                ResultLine(STATUS_REPLY_FAILED),
                false},
        // The one case that waits the whole ACK timeout (1.5 s) for real.
        PtyCase{
            "DownloadSilentOnGo", true, {"--silent-on", "J"}, ResultLine(STATUS_ACK_TIMEOUT), true},
        PtyCase{"DownloadHangUpOnD", true, {"--hangup-on", "D"}, "", false},
        PtyCase{"SwitchNakOnHalf", false, {"--nak-on", "I"}, ResultLine(STATUS_NAK), false},
        PtyCase{"SwitchHangUpOnReset", false, {"--hangup-on", "R"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek
