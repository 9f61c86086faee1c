// What the command line says besides the memo: the summary or failure line
// that ends every device command, --quiet, the progress line on a terminal,
// the defaults from the environment and the usage errors' last line.
#include "CliFixture.h"
#include "support/Loopback.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

class CliOutput : public test::CliFixture {
  protected:
    // Already quoted for the shell, so callers append it to their arguments as it is.
    [[nodiscard]] std::string Demo() const {
        return ShellQuote(std::string(MARBEK_EXAMPLES) + "/demo.hex");
    }

    // A socket:// port that refuses every connection.
    static std::string RefusingPort() {
        // The refusal relies on the port staying unused between this call and the command's
        // connect.
        return "socket://127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
    }
};

std::string LastLine(const std::string& text) {
    // No output gives an empty string, since back() on an empty vector is undefined. A silent
    // command then fails the caller's comparison.
    const Strings lines = test::Lines(text);
    return lines.empty() ? std::string() : lines.back();
}

TEST_F(CliOutput, EveryDeviceCommandEndsWithItsSummary) {
    const std::string bin = ShellQuote(Write("rom.bin", std::string(300, 'x')));
    struct Case {
        std::string args;
        std::string pattern; // the whole last line on stderr
    };
    // Times and CRCs are matched by their form, because the duration changes from run to run.
    const Case cases[] = {
        {"send --simulator " + bin,
         R"(marbek-cli: sent 300 bytes to ORBA simulator in \d+\.\d s \(CRC16 0x[0-9A-F]{4}\))"},
        {"send --simulator --verify --image 2 " + bin,
         R"(marbek-cli: sent 300 bytes to ORBA simulator in \d+\.\d s \(CRC16 0x[0-9A-F]{4}, verified\))"},
        {"test --simulator", R"(marbek-cli: tested ORBA simulator in \d+\.\d s: the box answers)"},
        {"reset --simulator",
         R"(marbek-cli: reset the box on ORBA simulator in \d+\.\d s \(DTR pulse\))"},
        {"switch 2 --simulator",
         R"(marbek-cli: switched ORBA simulator to SRAM half 2 in \d+\.\d s)"},
        {"switch 1 --reset 50 --simulator",
         R"(marbek-cli: switched ORBA simulator to SRAM half 1 in \d+\.\d s \(target reset 50 ms\))"},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args << "\n" << run.err;
        // Output is captured here, not shown on a terminal, so the summary must be the one line on
        // stderr.
        EXPECT_EQ(test::Lines(run.err).size(), 1U) << c.args << "\n" << run.err;
        // regex_match has to cover the whole line, so extra text before or after the summary fails
        // too.
        EXPECT_TRUE(std::regex_match(LastLine(run.err), std::regex(c.pattern))) << c.args << "\n"
                                                                                << run.err;
    }
    // The CRC is the image's, as the memo's closing line shows it.
    const auto run = Cli("send --simulator " + bin);
    const Strings out = test::Lines(run.out);
    // Skips the "0x" and takes the four digits after it: "(CRC16 0x1A2B)" gives "1A2B". The loop
    // above has checked that this same command ends with that form.
    const std::string crc = LastLine(run.err).substr(LastLine(run.err).find("0x") + 2, 4);
    EXPECT_NE(std::find(out.begin(), out.end(), "CRC16: " + crc + " ok"), out.end()) << run.out;
}

TEST_F(CliOutput, FailureLineStaysTheLastLine) {
    const auto run = Cli("test --port " + RefusingPort());
    EXPECT_EQ(run.exitCode, 1);
    // rfind with position 0 is a prefix test. The port number that follows differs between runs
    // and is left out.
    EXPECT_EQ(LastLine(run.err).rfind("marbek-cli: cannot connect to 127.0.0.1:", 0), 0U)
        << run.err;
    // A summary would carry its duration, such as " in 0.1 s", so this text must not appear
    // anywhere on stderr.
    EXPECT_EQ(run.err.find(" in 0."), std::string::npos) << "a summary after a failure";
}

TEST_F(CliOutput, QuietPrintsOnlyTheLastLineAndKeepsTheLog) {
    const std::string bin = ShellQuote(Write("rom.bin", std::string(300, 'x')));
    for (const std::string& args :
         Strings{"send -q --log --simulator " + bin, "send --quiet --log --simulator " + bin,
                 "test -q --simulator", "switch 2 --quiet --log --simulator"}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 0) << args << "\n" << run.err;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(test::Lines(run.err).size(), 1U) << args << "\n" << run.err;
    }
    // Read after all the runs, so the send's line must still be there although a later switch also
    // ran with --log.
    const Strings log = test::Lines(test::ReadText(dir.File("EpromOrbaMem1.log")));
    EXPECT_NE(std::find(log.begin(), log.end(), "300 Load Bytes ok"), log.end());
    EXPECT_EQ(log.back(), "End Data transfer");
    // A failure still says what failed.
    const auto failed = Cli("send -q --port " + RefusingPort() + " " + bin);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, "");
    // Quiet empties stdout but leaves the failure line, and a failed run is as short as a good
    // one.
    EXPECT_EQ(test::Lines(failed.err).size(), 1U) << failed.err;
    EXPECT_EQ(failed.err.rfind("marbek-cli: cannot connect to ", 0), 0U) << failed.err;
}

// The pseudo-terminal merges stdout and stderr, so the terminal checks all read onTerminal.out.
// The -e option passes on the command's exit code, and /dev/null discards the typescript. The
// command is quoted twice: once for the shell that script starts, once for the shell that starts
// script.
TEST_F(CliOutput, ProgressLineOnATerminalOnly) {
    // Enough frames for the simulated box to take a measurable time.
    const std::string bin = Write("rom.bin", std::string(65536, 'x'));
    // script(1) runs the command on a pseudo-terminal of its own.
    const auto onTerminal = test::RunCommand(
        "cd " + ShellQuote(dir.Path().string()) + " && script -qec " +
        ShellQuote(ShellQuote(MARBEK_CLI) + " send --simulator " + ShellQuote(bin)) + " /dev/null");
    EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.out;
    // The carriage return moves back to the line start, so each update overwrites the one before.
    // The 0 is padded to the width of 100.
    EXPECT_NE(onTerminal.out.find("\r  0%  0/65536 bytes"), std::string::npos) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("\r100%  65536/65536 bytes  "), std::string::npos)
        << onTerminal.out;
    EXPECT_TRUE(std::regex_search(onTerminal.out, std::regex(R"(\d+\.\d KB/s  \d+ s left)")))
        << onTerminal.out;
    // The memo line after the frames starts on a line of its own.
    EXPECT_NE(onTerminal.out.find("\n65536 Load Bytes ok"), std::string::npos) << onTerminal.out;

    // The same send with captured output must leave no trace of the progress line in either
    // stream.
    const auto redirected = Cli("send --simulator " + ShellQuote(bin));
    EXPECT_EQ(redirected.exitCode, 0);
    EXPECT_EQ(redirected.err.find('%'), std::string::npos) << redirected.err;
    EXPECT_EQ(redirected.out.find('\r'), std::string::npos);
}

TEST_F(CliOutput, PortAndTypeFromTheEnvironmentAndOptionsWin) {
    const std::string refused = RefusingPort();
    const std::string hostPort = refused.substr(std::string("socket://").size());
    const auto fromEnv = CliWithEnv("MARBEK_PORT=" + refused, "test");
    EXPECT_EQ(fromEnv.exitCode, 1);
    EXPECT_EQ(LastLine(fromEnv.err),
              "marbek-cli: cannot connect to " + hostPort + ": Connection refused");
    EXPECT_EQ(CliWithEnv("MARBEK_PORT=" + refused, "test --simulator").exitCode, 0);
    const std::string other = RefusingPort();
    const auto optionWins = CliWithEnv("MARBEK_PORT=" + refused, "test --port " + other);
    EXPECT_NE(LastLine(optionWins.err).find(other.substr(9)), std::string::npos) << optionWins.err;

    const auto type = CliWithEnv("MARBEK_TYPE=2716", "send --simulator " + Demo());
    EXPECT_EQ(type.exitCode, 0) << type.err;
    EXPECT_NE(type.out.find("\nEPROM Type 2716 aktiv\n"), std::string::npos) << type.out;
    const auto typeWins = CliWithEnv("MARBEK_TYPE=2716", "send --type 27256 --simulator " + Demo());
    EXPECT_NE(typeWins.out.find("\nEPROM Type 27256 aktiv\n"), std::string::npos) << typeWins.out;

    const auto badType = CliWithEnv("MARBEK_TYPE=1234", "load " + Demo());
    EXPECT_EQ(badType.exitCode, 2);
    EXPECT_EQ(LastLine(badType.err), "marbek-cli: MARBEK_TYPE: '1234' is not an EPROM type "
                                     "(2716, 2732, 2764, 27128, 27256, 27512, or as CMOS parts "
                                     "are marked: 27C16 to 27C512)");
    const auto badPort = CliWithEnv("MARBEK_PORT=socket://nowhere", "test");
    EXPECT_EQ(badPort.exitCode, 2);
    EXPECT_EQ(LastLine(badPort.err).rfind("marbek-cli: MARBEK_PORT: 'socket://nowhere' is ", 0), 0U)
        << badPort.err;

    const auto help = Cli("--help");
    EXPECT_NE(help.out.find("MARBEK_PORT"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("MARBEK_TYPE"), std::string::npos) << help.out;
}

TEST_F(CliOutput, UsageErrorEndsWithItsReason) {
    const std::string bin = ShellQuote(Write("rom.bin", "ab"));
    // Each command has one mistake, so the expected reason is unambiguous. A reset of 1000, for
    // example, is past the limit of 500 ms.
    const std::pair<std::string, std::string> cases[] = {
        {"send --simulator --reset 1000 " + bin,
         "marbek-cli: --reset: '1000' is not a reset time of 1 to 500 ms"},
        {"send --simulator", "marbek-cli: FILE is required"},
        {"switch 3 --simulator", "marbek-cli: HALF: 3 not in {1,2}"},
        {"test --port socket://x", "marbek-cli: --port: 'socket://x' is not of the form "
                                   "socket://HOST:PORT (PORT 1 to 65535)"},
        {"frobnicate", "marbek-cli: unknown command 'frobnicate'"},
    };
    for (const auto& [args, last] : cases) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        // Only the last line is compared, so other text may come before it.
        EXPECT_EQ(LastLine(run.err), last) << args << "\n" << run.err;
    }
}

} // namespace
} // namespace marbek
