// What a user must be told of a load, whatever the mode: a file cut short,
// data past 0xFFFF that a base would place, more bytes than the EPROM holds;
// with -q each warning still comes, on stderr, before the summary line.
#include "CliFixture.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;
using Strings = std::vector<std::string>;

class CliWarning : public test::CliFixture {
  protected:
    // The file at path cut after its first `keep` lines, as a build cut
    // short or a copy interrupted at a line's end leaves it.
    static void KeepLines(const std::string& path, std::size_t keep) {
        const Strings lines = test::Lines(test::ReadText(path));
        std::string text;
        for (std::size_t i = 0; i < keep && i < lines.size(); ++i) {
            text += lines[i] + '\n';
        }
        test::WriteText(path, text);
    }
};

constexpr const char* kCutShort = " has no end record: it may be cut short";

TEST_F(CliWarning, FileWithoutItsEndRecordLoadsWithAWarning) {
    struct Case {
        const char* name;
        const char* format;
        std::size_t keep; // lines kept; 0: the whole file
        bool warned;
    };
    // srec_cat writes 32 bytes a line, after one base (HEX) or header
    // (S-record) line: 99 lines hold 3136 of the 4096 bytes.
    const Case cases[] = {
        {"whole.hex", "-intel", 0, false},
        {"cut.hex", "-intel", 99, true},
        {"noend.hex", "-intel", 129, true}, // every data line, no end record
        // srec_cat writes no S9 without a start address; its count record
        // shows that no data is missing.
        {"counted.s19", "-motorola", 0, false},
        {"cut.s19", "-motorola", 99, true},
    };
    const Bytes rom = test::RandomBytes(30, 4096);
    for (const Case& c : cases) {
        const std::string path = Peer(c.name, rom, 0, c.format);
        if (c.keep > 0) {
            KeepLines(path, c.keep);
        }
        const auto load = Cli("load " + ShellQuote(path));
        EXPECT_EQ(load.exitCode, 0) << c.name << '\n' << load.err;
        const Strings lines = test::Lines(load.out);
        const std::string warning = "Warning: " + std::string(c.name) + kCutShort;
        EXPECT_EQ(!lines.empty() && lines.back() == warning, c.warned) << c.name << '\n'
                                                                       << load.out;
        if (c.warned) {
            // srec_cat warns for the same file.
            const auto peer = test::RunCommand("srec_cat " + ShellQuote(path) + " " + c.format +
                                               " -o /dev/null -binary");
            EXPECT_NE(peer.err.find("warning"), std::string::npos) << c.name;
        }
    }
}

TEST_F(CliWarning, PlainSendSendsACutFileWithTheWarning) {
    const std::string path = Peer("rom.hex", test::RandomBytes(31, 4096), 0);
    KeepLines(path, 99);
    const auto run = Cli("send --simulator " + ShellQuote(path));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    ASSERT_GE(lines.size(), 6U) << run.out;
    EXPECT_EQ(lines[3], "Bytes loaded: 3136");
    EXPECT_EQ(lines[4], std::string("Warning: rom.hex") + kCutShort);
    EXPECT_EQ(lines[5].rfind("Date emulation: ", 0), 0U) << "the warning comes before the send";
    EXPECT_EQ(test::Lines(run.err).back().rfind("marbek-cli: sent 3136 bytes", 0), 0U) << run.err;
}

// -q hides the memo lines, never a warning: each is on stderr, in the
// order of the memo, before the line that ends the command.
TEST_F(CliWarning, QuietKeepsEveryWarningOnStderr) {
    struct Case {
        std::string args;
        Strings warnings;
        std::string last; // how the last line on stderr starts
        int exitCode;
    };
    const std::string cut = Peer("cut.hex", test::RandomBytes(32, 4096), 0);
    KeepLines(cut, 99);
    const std::string high = ShellQuote(Peer("high.hex", test::RandomBytes(33, 8192), 0xE000));
    const std::string twice =
        ShellQuote(Write("twice.hex", ":0400100001020304E2\n:0400100001020305E1\n:00000001FF\n"));
    const std::string big = ShellQuote(Peer("big.hex", test::RandomBytes(34, 8192), 0));
    const std::string bin = ShellQuote(Write("rom.bin", std::string(2048, 'x')));
    std::filesystem::create_directory(dir.File("EpromOrbaMem1.log")); // the log cannot be written
    const Case cases[] = {
        {"--type 2764 " + high,
         {"Warning: data at 0xE000-0xFFFF lies above the 2764's last address 0x1FFF (--base "
          "0xE000 maps it to the EPROM)"},
         "marbek-cli: sent 8192 bytes",
         0},
        {ShellQuote(cut),
         {std::string("Warning: cut.hex") + kCutShort},
         "marbek-cli: sent 3136",
         0},
        {twice,
         {"Warning: 1 byte is written more than once with different values, the first at 0x0013; "
          "the last value written is kept"},
         "marbek-cli: sent 4 bytes",
         0},
        {"--type 2716 " + big,
         {"Warning: 8192 bytes do not fit the 2716's 2048",
          "Warning: data at 0x0800-0x1FFF lies above the 2716's last address 0x07FF"},
         "marbek-cli: sent 8192 bytes",
         0},
        {"--type 2716 --offset 0x800 " + bin,
         {"Warning: data at 0x0800-0x0FFF lies above the 2716's last address 0x07FF"},
         "marbek-cli: sent 2048 bytes",
         0},
        {"--log " + ShellQuote(cut),
         {std::string("Warning: cut.hex") + kCutShort},
         "marbek-cli: Logfile EpromOrbaMem1.log not written: ",
         1},
    };
    for (const Case& c : cases) {
        const auto run = Cli("send -q --simulator " + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << '\n' << run.err;
        EXPECT_EQ(run.out, "") << c.args;
        Strings expected;
        for (const std::string& warning : c.warnings) {
            expected.push_back("marbek-cli: " + warning);
        }
        Strings said = test::Lines(run.err);
        ASSERT_EQ(said.size(), expected.size() + 1) << c.args << '\n' << run.err;
        EXPECT_EQ(said.back().rfind(c.last, 0), 0U) << c.args << '\n' << run.err;
        said.pop_back();
        EXPECT_EQ(said, expected) << c.args;
    }
}

// A ROM built for an address above 0xFFFF (a 68000's at 0xFC0000), loaded
// without --base: the line names the base that maps it to the EPROM, as the
// warning for data above the EPROM does, and that base loads it.
TEST_F(CliWarning, DataPastTheImageNamesTheBaseThatFits) {
    struct Case {
        const char* name;
        const char* format;
        std::uint32_t at;
        std::size_t size;
        const char* type;
        std::string hint; // empty: no base fits
    };
    const Case cases[] = {
        {"rom.s28", "-motorola", 0xFC0000, 8192, "27256", "--base 0xFC0000"},
        {"rom.hex", "-intel", 0xFC0000, 8192, "27256", "--base 0xFC0000"},
        {"odd.hex", "-intel", 0x12345, 100, "2716", "--base 0x12000"},
        {"wide.hex", "-intel", 0x10000, 0x10001, "27512", ""},
    };
    for (const Case& c : cases) {
        const std::string path =
            ShellQuote(Peer(c.name, test::RandomBytes(35, c.size), c.at, c.format));
        const auto run = Cli(std::string("load --type ") + c.type + " " + path);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        const std::string said = test::Lines(run.err).back();
        if (c.hint.empty()) {
            EXPECT_EQ(said, "marbek-cli: " + std::string(c.name) +
                                ": a record reaches past 0xFFFF; reading stopped there");
            continue;
        }
        EXPECT_EQ(said, "marbek-cli: " + std::string(c.name) + ": a record reaches past 0xFFFF (" +
                            c.hint + " maps it to the EPROM); reading stopped there");
        EXPECT_NE(run.out.find("reaches past 0xFFFF (" + c.hint + " maps it to the EPROM)\n"),
                  std::string::npos)
            << run.out;
        const auto based = Cli(std::string("load --type ") + c.type + " " + c.hint + " " + path);
        EXPECT_EQ(based.exitCode, 0) << c.name << '\n' << based.out << based.err;
    }
}

TEST_F(CliWarning, SendLargerThanTheEpromWarnsAndIsSent) {
    const auto run =
        Cli("send --simulator --type 2716 " + ShellQuote(Peer("rom.hex", Bytes(8192, 0x5A), 0)));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    ASSERT_GE(lines.size(), 7U) << run.out;
    EXPECT_EQ(lines[1], "result 1");
    EXPECT_EQ(lines[4], "Warning: 8192 bytes do not fit the 2716's 2048");
    EXPECT_EQ(lines[5], "Warning: data at 0x0800-0x1FFF lies above the 2716's last address 0x07FF");
    EXPECT_EQ(lines[6].rfind("Date emulation: ", 0), 0U) << run.out;
    EXPECT_NE(run.out.find("\n8192 Load Bytes ok\n"), std::string::npos) << run.out;
}

// An EPROM type as the chip is marked: 27C256 is a 27256, from --type and
// from MARBEK_TYPE, and every line names it by the type's own name.
TEST_F(CliWarning, TypesAsChipsAreMarked) {
    const std::string rom = ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n"));
    const std::pair<std::string, std::string> cases[] = {
        {"--type 27C16", "2716"},   {"--type 27C32", "2732"},   {"--type 27C64", "2764"},
        {"--type 27C128", "27128"}, {"--type 27C256", "27256"}, {"--type 27c512", "27512"},
        {"--type 27256", "27256"},
    };
    for (const auto& [type, name] : cases) {
        const auto send = Cli("send --simulator " + type + " " + rom);
        EXPECT_EQ(send.exitCode, 0) << type << '\n' << send.err;
        EXPECT_NE(send.out.find("\nEPROM Type " + name + " aktiv\n"), std::string::npos) << type;
        const auto info = Cli("info " + type + " " + rom);
        EXPECT_NE(info.out.find("\nCapacity " + name + " "), std::string::npos) << info.out;
    }
    const auto fromEnv = CliWithEnv("MARBEK_TYPE=27C512", "send --simulator --verify " + rom);
    EXPECT_EQ(fromEnv.exitCode, 0) << fromEnv.err;
    EXPECT_NE(fromEnv.out.find("\nEPROM Type 27512 aktiv\n"), std::string::npos) << fromEnv.out;
    const auto split = Cli("load --split 2 --type 27C512 " + rom);
    EXPECT_EQ(split.exitCode, 2);
    EXPECT_NE(split.err.find("2 x 27512 hold more than a 64 KB image"), std::string::npos)
        << split.err;
    const auto bad = Cli("load --type 27C257 " + rom);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("'27C257' is not an EPROM type"), std::string::npos) << bad.err;
}

} // namespace
} // namespace marbek
