/*
 * Drives the commands that talk to the box, test, reset, send and switch, and checks exit status,
 * printed lines and log files. Nearly all runs use the simulator; the remaining ones stop at a
 * port that is refused or cannot be opened. A successful send prints the load's memo lines first
 * and then the transfer, whose first line starts with "Date emulation", so the absence of that
 * text is the tests' proof that nothing went out. Status 1 stands for a load or device that
 * failed, 2 for a command line that was refused.
 */
#include "CliFixture.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

// Runs marbek-cli in a scratch working directory, where log files land.
class CliDevice : public test::CliFixture {
  protected:
    // The file's path, quoted for the command line.
    std::string Write(const std::string& name, const std::string& text) const {
        // Hides the fixture's Write, which returns the bare path. The qualified name is needed, as
        // a plain Write here would call itself without end.
        return ShellQuote(CliFixture::Write(name, text));
    }
};

TEST_F(CliDevice, TestAndResetOnTheSimulator) {
    // The variable shares its name with the namespace, yet test::Lines below still compiles: a
    // name before :: is looked up only among namespaces, types and templates.
    const auto test = Cli("test --simulator");
    EXPECT_EQ(test.exitCode, 0) << test.err;
    EXPECT_EQ(test::Lines(test.out).front(), "Emulator Firmware Information");
    EXPECT_EQ(test::Lines(test.out).back(), "Test ok, Interface ok!");

    const auto reset = Cli("reset --simulator");
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    // A successful reset is silent; only the exit status reports it.
    EXPECT_EQ(reset.out, "");
}

TEST_F(CliDevice, SendPrintsTheLoadAndTheTransfer) {
    // The record puts 01 02 03 04 at 0x0010. Its bytes add up to 0x1E, and 0x100 - 0x1E gives the
    // checksum 0xE2.
    const auto run = Cli("send --simulator --type 2716 --reset 10 --verify --log " +
                         Write("rom.hex", ":0400100001020304E2\n:00000001FF\n"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const Strings lines = test::Lines(run.out);
    // Guards the fixed indexes and the begin() + 4 below.
    ASSERT_GT(lines.size(), 10U);
    // The load's four lines come first and show the name without its directory; the transfer, from
    // index 4 on, shows the full path.
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 4),
              (Strings{"Filename: rom.hex", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4"}));
    EXPECT_EQ(lines[4].rfind("Date emulation: ", 0), 0U);
    EXPECT_EQ(lines[5], "Filename: " + dir.File("rom.hex"));
    // Whole lines are looked for, in any order. The box's CRC line has no 0x in front, which keeps
    // it apart from the load's own CRC line.
    for (const char* expected : {"ORBA-SRAM 0..64KB aktiv", "EPROM Type 2716 aktiv",
                                 "Target RESET aktiv, Resettime: 10 ms", "4 Load Bytes ok",
                                 "Verfiy Data ok", "CRC16: 0FA1 ok", "End Data transfer"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    // The log holds the transfer and not the load: it must equal the terminal output from index 4
    // to the end.
    const Strings log = test::Lines(test::ReadText(dir.File("EpromOrbaMem1.log")));
    EXPECT_EQ(log, Strings(lines.begin() + 4, lines.end()));
}

TEST_F(CliDevice, RefusedLoadsStopBeforeTheSend) {
    const std::string bad = Write("bad.hex", ":0400100001020304E3\n");
    // The checksum is right and only the place is wrong: 16 bytes from 0xFFF1 end at 0x10000, one
    // past the 64 KB image. The file before it fails on its checksum instead, 0xE3 where the bytes
    // give 0xE2.
    const std::string past = Write("past.hex", ":10FFF1000102030405060708090A0B0C0D0E0F1078\n");
    for (const std::string& args : Strings{"send --simulator " + bad, "send --simulator " + past,
                                           "send --simulator " + ShellQuote(dir.File("none.hex")),
                                           "send --simulator " + Write("a.txt", "12")}) {
        // Of the four inputs, one has a bad checksum, one runs past the image, one does not exist
        // and one has an unknown type. All must fail in the load step with status 1.
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 1) << args;
        EXPECT_EQ(run.out.find("result 3"), std::string::npos) << args;
        EXPECT_EQ(run.out.find("Date emulation"), std::string::npos) << args << "\n" << run.out;
    }
}

TEST_F(CliDevice, OverCapacityLoadsAreStillSent) {
    // 0x0000 .. 0x0803 exceeds a 2716 but fits the box: the warning shows, the send goes on.
    const auto run = Cli("send --simulator --type 2716 " +
                         Write("hi.hex", ":0400000001020304F2\n:0408000001020304EA\n"));
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Result 1 is the over-capacity result, with the last address of a 2716 being 0x07FF. The info
    // command exits with 1 on this result, while send goes on and exits with 0.
    EXPECT_EQ(test::Lines(run.out).at(1), "result 1");
    EXPECT_NE(run.out.find("Warning, The data is too big for the EPROM 2716 !"), std::string::npos);
}

TEST_F(CliDevice, FileWithoutDataIsNotSent) {
    // A HEX file of nothing but its end record would start emulation on
    // whatever the box's SRAM held.
    for (const std::string& args :
         Strings{"send --simulator " + Write("empty.hex", ":00000001FF\n"),
                 "send --simulator " + Write("empty.bin", "")}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 1) << args;
        EXPECT_EQ(run.out.find("Date emulation"), std::string::npos) << args << "\n" << run.out;
        // Checking only the end of the message lets one line serve both file names.
        EXPECT_TRUE(run.err.ends_with(": no data: not sent\n")) << run.err;
    }
}

TEST_F(CliDevice, SwitchHalves) {
    const auto run = Cli("switch 2 --reset 30 --log --simulator");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    // The first line is left out of the comparison. Half 2 is the upper 64 KB of the SRAM, and the
    // requested 30 ms must come back in the reset line.
    EXPECT_EQ(Strings(lines.begin() + 1, lines.end()),
              (Strings{"EMU-SRAM 64KB..128KB aktiv", "Target RESET aktiv, Resettime: 30 ms",
                       " Switch ok"}));
    // A switch logs to a file of its own, not to the one a send writes.
    EXPECT_TRUE(std::filesystem::exists(dir.File("EpromOrbaSwitch2.log")));
    EXPECT_EQ(Cli("switch 1 --simulator").exitCode, 0);
}

TEST_F(CliDevice, UsageErrors) {
    struct Case {
        std::string args;
        std::string named; // what the error line must name
    };
    // The three files are well formed, so the option under test is what gets refused. Three kinds
    // are needed because --offset is refused for HEX and S-record files but accepted for binary
    // ones.
    const std::string hex = Write("rom.hex", ":0400100001020304E2\n:00000001FF\n");
    const std::string bin = Write("rom.bin", "ab");
    const std::string srec = Write("rom.s19", "S9030000FC\n");
    // Some values are near misses. 0x1000D is 65549, which cut to 16 bits would be 13 and inside
    // the range; 1O ends in a letter; '$10' is quoted so that the shell passes it on unexpanded.
    // The limits are tried from just outside: 0 and 501 for the reset, 49 and 10001 for the settle
    // time.
    const Case cases[] = {
        {"switch 3 --simulator", "HALF"},
        {"switch --simulator", "HALF"},
        {"test --simulator --port /dev/x", "--port"},
        {"send --simulator", "FILE"},
        {"send --simulator --image 0 x.hex", "--image"},
        // A reset time follows the window's rule: 1 to 500 in decimal digits.
        {"send --simulator --reset 1000 " + bin, "--reset"},
        {"send --simulator --reset 0 " + bin, "--reset"},
        {"send --simulator --reset 501 " + bin, "--reset"},
        {"switch 1 --reset 999 --simulator", "--reset"},
        {"send --simulator --reset 70000 " + bin, "--reset"},
        {"send --simulator --reset -1 " + bin, "--reset"},
        {"send --simulator --reset 0x1000D " + bin, "--reset"},
        {"send --simulator --reset 0x10 " + bin, "--reset"},
        {"send --simulator --reset '$10' " + bin, "--reset"},
        {"switch 1 --reset x10 --simulator", "--reset"},
        {"send --simulator --reset abc " + bin, "--reset"},
        {"send --simulator --reset '' " + bin, "--reset"},
        {"switch 1 --reset 1O --simulator", "--reset"},
        {"send --simulator --offset x " + bin, "--offset"},
        {"send --simulator --offset 0x10 " + hex, "--offset"},
        {"send --simulator --offset 0x10 " + srec, "--offset"},
        {"send --port '' " + bin, "--port"},
        {"test --port ''", "--port"},
        // The settle time of a watch: 50 to 10000 ms, and only with --watch.
        {"send --simulator --watch --settle 49 " + bin, "--settle"},
        {"send --simulator --watch --settle 10001 " + bin, "--settle"},
        {"send --simulator --watch --settle 0.5 " + bin, "--settle"},
        {"send --simulator --watch --settle x " + bin, "--settle"},
        {"send --simulator --settle 500 " + bin, "--settle"},
        {"foo --simulator", "unknown command 'foo'"},
    };
    for (const auto& c : cases) {
        const auto run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_EQ(run.out.find("Date emulation"), std::string::npos) << c.args;
        // Status 2 alone could come from some other complaint, so the message must also name the
        // culprit.
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.args << "\n" << run.err;
    }
}

TEST_F(CliDevice, MissingDeviceIsAnOpenFailureThatNamesTheDevice) {
    // The name is never created in the test's own directory, so opening it must fail on any
    // machine.
    const std::string device = dir.File("no-such-tty");
    const auto run = Cli("test --port " + ShellQuote(device));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // stdout carries just the memo line with its code; the path and the system's reason go to
    // stderr.
    EXPECT_EQ(run.out, "Error COMPORT: [0x60200201] - Failure open COM-Port.\n");
    EXPECT_EQ(test::Lines(run.err).back(),
              "marbek-cli: cannot open " + device + ": No such file or directory");
}

TEST_F(CliDevice, FileNamesCannotForgeLines) {
    // Printed raw, this name would add a line reading "result 3" that looks like the program's
    // own.
    const std::string name = "x\nresult 3\n.hex";
    const auto run =
        Cli("send --simulator --log " + Write(name, ":0400100001020304E2\n:00000001FF\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    // The literal's \\n is a backslash and an n: the line break is shown as two characters and the
    // name stays on one line.
    EXPECT_EQ(lines.front(), "Filename: x\\nresult 3\\n.hex");
    // Just one such line may exist, the real result.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "result 3"), 1);
    const Strings log = test::Lines(test::ReadText(dir.File("EpromOrbaMem1.log")));
    EXPECT_EQ(log.at(1), "Filename: " + dir.File("x\\nresult 3\\n.hex"));

    // The same rule for errors: a missing file whose name holds two line breaks must still give a
    // single line on stderr.
    const auto missing = Cli("load " + ShellQuote(dir.File("y\nresult 3\n.hex")));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(test::Lines(missing.err).size(), 1U) << missing.err;
}

} // namespace
} // namespace marbek
