// --checksum on load, info and send: the usage errors that name it, and the
// lines of the image it fixes.
#include "CliFixture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

class CliChecksum : public test::CliFixture {
  protected:
    void SetUp() override {
        // 0x01 0x02 at 0x0010.
        rom = Write("rom.hex", ":020010000102EB\n:00000001FF\n");
    }
    std::string rom;
};

TEST_F(CliChecksum, ThatCannotBeWrittenIsAUsageErrorNamingIt) {
    struct Case {
        std::string args; // before the file
        std::string line; // the last line on stderr
    };
    const std::string notAChecksum =
        "' is not a checksum: KIND@ADDR or KIND@ADDR:FROM-TO, KIND one of sum8, sum16, sum32, "
        "neg8, neg16, neg32, not8, not16, not32, crc16, crc32 (-le after a wider one for "
        "little-endian)";
    const Case cases[] = {
        {"load --checksum neg9@0x1FFF", "marbek-cli: --checksum: 'neg9@0x1FFF" + notAChecksum},
        {"info --checksum sum8-le@0x1FFF",
         "marbek-cli: --checksum: 'sum8-le@0x1FFF" + notAChecksum},
        {"load --type 2764 --checksum neg16@0x1FFF",
         "marbek-cli: --checksum: neg16@0x1FFF: its 2 bytes from 0x1FFF reach past the 2764's "
         "last address 0x1FFF"},
        {"info --type 2764 --checksum sum8@0:0x10-0x2000",
         "marbek-cli: --checksum: sum8@0x0000:0x0010-0x2000: the range 0x0010-0x2000 reaches "
         "past the 2764's last address 0x1FFF"},
        {"send --simulator --type 2764 --checksum crc16@0:0x200-0x100",
         "marbek-cli: --checksum: crc16@0x0000:0x0200-0x0100: the range 0x0200-0x0100 is empty"},
        {"send --simulator --watch --type 2764 --checksum crc32@0x10:0x10-0x13",
         "marbek-cli: --checksum: crc32@0x0010:0x0010-0x0013: the range 0x0010-0x0013 holds "
         "nothing but the checksum itself"},
        {"send --simulator --split 2 --type 2764 --checksum sum16@0x3FFF",
         "marbek-cli: --checksum: sum16@0x3FFF: its 2 bytes from 0x3FFF reach past the 2 x "
         "2764's last address 0x3FFF"},
    };
    for (const Case& c : cases) {
        const test::ProcessResult run = Cli(c.args + " " + ShellQuote(rom));
        EXPECT_EQ(run.exitCode, 2) << c.args;
        const Strings err = test::Lines(run.err);
        ASSERT_FALSE(err.empty()) << c.args;
        EXPECT_EQ(err.back(), c.line) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
    }
}

// MARBEK_TYPE stands in for --type in every check of the options.
TEST_F(CliChecksum, TheEpromTypeOfTheEnvironmentIsTheOneItMustFit) {
    const std::string cli = "cd " + ShellQuote(dir.Path().string()) + " && MARBEK_TYPE=2764 " +
                            ShellQuote(MARBEK_CLI) + " load ";
    const test::ProcessResult split = test::RunCommand(cli + "--split 4 " + ShellQuote(rom));
    EXPECT_EQ(split.exitCode, 0) << split.err << "4 x 2764 are 32 KB";
    const test::ProcessResult tooLarge =
        test::RunCommand(cli + "--split 4 --type 27256 " + ShellQuote(rom));
    EXPECT_EQ(tooLarge.exitCode, 2);
    const test::ProcessResult fits =
        test::RunCommand(cli + "--checksum sum16@0x7FFE --split 4 " + ShellQuote(rom));
    EXPECT_EQ(fits.exitCode, 0) << fits.err;

    const test::ProcessResult run = test::RunCommand(
        "cd " + ShellQuote(dir.Path().string()) + " && MARBEK_TYPE=2716 " + ShellQuote(MARBEK_CLI) +
        " load --checksum neg8@0x1FFF " + ShellQuote(rom));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(test::Lines(run.err).back(), "marbek-cli: --checksum: neg8@0x1FFF: its byte at "
                                           "0x1FFF lies past the 2716's last address 0x07FF");
}

TEST_F(CliChecksum, InfoDescribesTheFixedImage) {
    // A PC option ROM on a 2764: the byte sum of the whole ROM is 0.
    const test::ProcessResult run =
        Cli("info --type 2764 --checksum neg8@0x1FFF " + ShellQuote(rom));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    ASSERT_EQ(lines.size(), 10U) << run.out;
    EXPECT_EQ(lines[3], "Bytes loaded: 2");
    EXPECT_EQ(lines[4], "Checksum neg8 0xFA written at 0x1FFF (over 0x0000-0x1FFE)");
    EXPECT_EQ(lines[5], "Ranges: 2 (3 bytes written)");
    EXPECT_EQ(lines[6], "Range: 0x0010-0x0011 (2 bytes)");
    EXPECT_EQ(lines[7], "Range: 0x1FFF-0x1FFF (1 bytes)");
    EXPECT_TRUE(lines[8].starts_with("Send span 0x0000-0x1FFF (8192 bytes): ")) << lines[8];
    // The whole EPROM's sum: 0x00 in its low byte.
    EXPECT_TRUE(lines[9].starts_with("Capacity 2764 0x0000-0x1FFF (8192 bytes): ")) << lines[9];
    EXPECT_TRUE(lines[9].ends_with("00")) << lines[9];
    EXPECT_EQ(lines[8].substr(lines[8].find(':')), lines[9].substr(lines[9].find(':')));
}

TEST_F(CliChecksum, OtherDataAtItsAddressIsNamed) {
    const test::ProcessResult run =
        Cli("load --type 2764 --checksum sum8@0x0011:0x0010-0x0010 " + ShellQuote(rom));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Lines(run.out),
              (Strings{"Filename: rom.hex", "result 3", "CRC16: 0x5180", "Bytes loaded: 2",
                       "Checksum sum8 0x01 written at 0x0011 (over 0x0010)",
                       "Warning: the checksum at 0x0011 replaces 0x02 loaded there"}))
        << run.out;
}

} // namespace
} // namespace marbek
