#include "CliFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

using CliLoad = test::CliFixture;

TEST_F(CliLoad, PrintsTheMemoLines) {
    const auto run =
        Cli("load " + ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n")));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Filename: rom.hex\nresult 3\nCRC16: 0x0FA1\nBytes loaded: 4\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(CliLoad, ExitStatusFollowsTheResult) {
    struct Case {
        std::string args;
        int exitCode;
        Strings lines;
    };
    const std::string hex = Write("rom.hex", ":0400100001020304E2\n");
    const std::string bad = Write("bad.hex", ":0400100001020304E2\n:0400100001020304E3\n");
    const std::string bin = Write("rom.bin", std::string(4096, 'x'));
    const Case cases[] = {
        {"load --type 2716 " + hex,
         0,
         {"Filename: rom.hex", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4"}},
        {"load " + bad,
         1,
         {"Filename: bad.hex", "result 6", "Bad record in line 2", "CRC16: 0x0FA1",
          "Bytes loaded: 4"}},
        {"load " + dir.File("none.hex"),
         1,
         {"Filename: none.hex", "result 4", "File not Open", "CRC16: 0x0000", "Bytes loaded: 0"}},
        {"load --type 2716 " + bin,
         1,
         {"Filename: rom.bin", "result 5", "CRC16: 0x5999", "Bytes loaded: 4096"}},
        {"load --type 2732 --image 2 --offset 0x0 " + bin,
         0,
         {"Filename: rom.bin", "result 0", "CRC16: 0x5999", "Bytes loaded: 4096"}},
        {"load --offset '$F001' " + bin,
         1,
         {"Filename: rom.bin", "result 5", "CRC16: 0x0000", "Bytes loaded: 4096"}},
    };
    for (const auto& c : cases) {
        const auto run = Cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.err;
        EXPECT_EQ(test::Lines(run.out), c.lines) << c.args;
    }
}

// S-record files take the HEX reader's memo lines and exit codes, and a load
// that leaves nothing worth sending stops a send before the box is touched.
TEST_F(CliLoad, SrecFiles) {
    struct Case {
        std::string name;
        std::string text; // empty: the file does not exist
        int exitCode;
        Strings lines;
    };
    const std::string data = "S107001001020304DE\n"; // 01 02 03 04 at 0x0010
    const Case cases[] = {
        {"x.s19",
         "S00600004844521B\n" + data + "S9030000FC\n",
         0,
         {"Filename: x.s19", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4"}},
        {"BAD.S28",
         data + "S107001001020304DF\n",
         1,
         {"Filename: BAD.S28", "result 6", "Bad record in line 2", "CRC16: 0x0FA1",
          "Bytes loaded: 4"}},
        {"past.mot",
         data + "S2050100000FEA\n",
         1,
         {"Filename: past.mot", "result 2", "CRC16: 0x0FA1", "Bytes loaded: 4"}},
        {"none.srec",
         "",
         1,
         {"Filename: none.srec", "result 4", "File not Open", "CRC16: 0x0000", "Bytes loaded: 0"}},
    };
    for (const auto& c : cases) {
        const std::string path = c.text.empty() ? dir.File(c.name) : Write(c.name, c.text);
        const auto load = Cli("load " + ShellQuote(path));
        EXPECT_EQ(load.exitCode, c.exitCode) << c.name << "\n" << load.err;
        EXPECT_EQ(test::Lines(load.out), c.lines) << c.name;
        if (c.exitCode != 0) {
            const auto send = Cli("send --simulator " + ShellQuote(path));
            EXPECT_EQ(send.exitCode, 1) << c.name;
            EXPECT_EQ(test::Lines(send.out), c.lines) << c.name;
        }
    }
    const auto unknown = Cli("load " + ShellQuote(Write("rom.s20", data)));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find(".s19, .s28, .s37, .srec, .mot"), std::string::npos) << unknown.err;
}

// load and info alike: a load that stops before a reader runs prints only
// the file name line, and info adds nothing to it.
TEST_F(CliLoad, ErrorsGoToStderr) {
    for (const std::string command : {"load", "info"}) {
        const auto unknown = Cli(command + " " + ShellQuote(Write("notes.txt", "hello")));
        EXPECT_EQ(unknown.exitCode, 1) << command;
        EXPECT_EQ(unknown.out, "Filename: notes.txt\n") << command;
        EXPECT_NE(unknown.err.find("notes.txt: unknown file type"), std::string::npos)
            << unknown.err;

        const auto offset = Cli(command + " --offset abc " + ShellQuote(Write("rom.bin", "1234")));
        EXPECT_EQ(offset.exitCode, 2) << command;
        EXPECT_EQ(offset.out, "") << command;
        EXPECT_NE(offset.err.find("--offset"), std::string::npos) << offset.err;

        // Each failure ends with one line that says what failed and why.
        const std::string none = dir.File("none.hex");
        const auto missing = Cli(command + " " + ShellQuote(none));
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(test::Lines(missing.err).back(),
                  "marbek-cli: cannot open " + none + ": No such file or directory");
        const auto bad =
            Cli(command + " " + ShellQuote(Write("bad.hex", ":0400100001020304E2\n:04\n")));
        EXPECT_EQ(test::Lines(bad.err).back(), "marbek-cli: bad.hex: bad record in line 2")
            << bad.err;
    }
}

TEST_F(CliLoad, WarningsForBytesWrittenTwiceAndDataAboveTheEprom) {
    // Two sections at 0 that differ, as objcopy writes an object file whose
    // sections all start there. The last value stays.
    const std::string overlap =
        ShellQuote(Write("overlap.hex", ":0400000001020304F2\n:0400000005060708E2\n:00000001FF\n"));
    const auto run = Cli("load " + overlap);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(
        test::Lines(run.out).back(),
        "Warning: 4 bytes are written more than once with different values, the first at 0x0000; "
        "the last value written is kept");

    // A CPU's view of its ROM: 0x8000-0xFFFF, on a 27256 whose last address is 0x7FFF.
    const std::string high =
        ShellQuote(Write("high.hex", ":108000000102030405060708090A0B0C0D0E0F10E8\n"
                                     ":10FFF0000102030405060708090A0B0C0D0E0F1079\n:00000001FF\n"));
    for (const std::string command : {"load", "info"}) {
        const auto above = Cli(command + " --type 27256 " + high);
        EXPECT_EQ(above.exitCode, 0) << above.err; // the result stays 3: nothing refused
        EXPECT_NE(above.out.find("result 3\n"), std::string::npos);
        EXPECT_NE(above.out.find(
                      "Warning: data at 0x8000-0xFFFF lies above the 27256's last address 0x7FFF "
                      "(--base 0x8000 maps it to the EPROM)\n"),
                  std::string::npos)
            << above.out;
    }
}

TEST_F(CliLoad, UsageErrorsExitWith2) {
    const std::string hex = ShellQuote(Write("rom.hex", ":00000001FF\n"));
    for (const std::string& args :
         Strings{"", "load", "load --image 3 " + hex, "load --type 2708 " + hex, "frobnicate",
                 "load --bogus " + hex, "load --offset 4 " + hex}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(run.out.find("result"), std::string::npos) << args;
    }
    EXPECT_NE(Cli("frobnicate").err.find("unknown command 'frobnicate'"), std::string::npos);
    EXPECT_EQ(Cli("--help").exitCode, 0);
    const auto version = Cli("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("marbek-cli"), std::string::npos);
}

TEST_F(CliLoad, DumpNeverPassesControlCharactersToTheTerminal) {
    const test::Bytes rom{'A',  'B',  0x1B, '[',  '2',  'J',  0x07, 0x7F,
                          0x01, 0x0A, 0x0D, 0x09, 0x00, 0x80, 0xFF, '~'};
    const std::string path = dir.File("ctl.bin");
    test::WriteBytes(path, rom);
    const auto run = Cli("load --dump " + ShellQuote(path));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    ASSERT_EQ(lines.size(), 4U + 4096U);
    EXPECT_EQ(lines[4],
              "00000  41 42 1B 5B 32 4A 07 7F - 01 0A 0D 09 00 80 FF 7E  AB.[2J.........~");
    EXPECT_EQ(lines[5],
              "00010  FF FF FF FF FF FF FF FF - FF FF FF FF FF FF FF FF  ................");
    EXPECT_EQ(lines.back().substr(0, 7), "0FFF0  ");
    for (const char c : run.out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
    }
}

TEST_F(CliLoad, BundledExampleLoads) {
    const auto run = Cli("load --dump " + ShellQuote(std::string(MARBEK_EXAMPLES) + "/demo.hex"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Lines(run.out).at(1), "result 3");
}

} // namespace
} // namespace marbek
