// --base, --split and --lane through marbek-cli: a ROM built at the CPU's
// addresses loads as if it had been built at 0, data outside the EPROM from
// the base is refused, and a split image shows each EPROM's bytes and CRCs.
#include "CliFixture.h"
#include "app/ImageInfo.h"
#include "core/Crc16.h"
#include "core/Digits.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;
using Strings = std::vector<std::string>;

class CliAddress : public test::CliFixture {
  protected:
    // bytes written by srec_cat at `at`, in `format` ("-intel", "-motorola"),
    // quoted for the command line.
    std::string Peer(const std::string& name, const Bytes& bytes, std::uint32_t at,
                     const std::string& format = "-intel") const {
        return ShellQuote(CliFixture::Peer(name, bytes, at, format));
    }
};

// Every line but the first ("Filename: ...").
Strings AfterName(const std::string& out) {
    // The file name line has to go before two runs are compared, since their input files have
    // different names. The empty check matters because begin() + 1 on an empty vector is
    // undefined.
    Strings lines = test::Lines(out);
    return lines.empty() ? lines : Strings(lines.begin() + 1, lines.end());
}

// The same 8192 bytes are written at 0xE000 and at 0. With the base taken off, 0xE000-0xFFFF
// becomes 0x0000-0x1FFF, just the range of a 2764, so both reports must agree after the name.
TEST_F(CliAddress, BasedFileLoadsAsIfBuiltAtZero) {
    const Bytes rom = test::RandomBytes(20, 8192);
    // The loop variable is a std::string so that == compares text; with const char* it would
    // compare pointers.
    for (const std::string format : {"-intel", "-motorola"}) {
        const std::string name = format == "-intel" ? "rom.hex" : "rom.s19";
        const std::string high = Peer("high-" + name, rom, 0xE000, format);
        const std::string low = Peer("low-" + name, rom, 0, format);
        for (const std::string command : {"load", "info"}) {
            const auto based = Cli(command + " --type 2764 --base 0xE000 " + high);
            const auto atZero = Cli(command + " --type 2764 " + low);
            EXPECT_EQ(based.exitCode, 0) << based.out << based.err;
            EXPECT_EQ(AfterName(based.out), AfterName(atZero.out)) << command << ' ' << format;
            // Equality alone would also hold for two equally wrong runs, so the CRC is tied to the
            // bytes themselves.
            EXPECT_NE(based.out.find("CRC16: " + HexText(Crc16Of(rom), 4)), std::string::npos);
        }
    }
}

TEST_F(CliAddress, WithoutABaseTheWarningNamesTheOneThatFits) {
    // 8192 bytes from 0xE000 end at 0xFFFF, so one 2764 holds them once 0xE000 is subtracted, and
    // the warning can name that base.
    const std::string high = Peer("rom.hex", test::RandomBytes(21, 8192), 0xE000);
    const auto run = Cli("load --type 2764 " + high);
    EXPECT_EQ(run.exitCode, 0) << run.err; // loads and sends as before
    EXPECT_EQ(test::Lines(run.out).back(),
              "Warning: data at 0xE000-0xFFFF lies above the 2764's last address 0x1FFF "
              "(--base 0xE000 maps it to the EPROM)");
}

TEST_F(CliAddress, DataOutsideTheEpromFromTheBaseIsRefused) {
    // 0xDF00-0xFFFF: one page below the top 8 KB.
    const std::string low = Peer("low.hex", test::RandomBytes(22, 0x2100), 0xDF00);
    // 0xC000-0xE0FF on a base of 0xC000: one page past the 2764.
    const std::string over = Peer("over.hex", test::RandomBytes(23, 0x2100), 0xC000);
    // In each case 0x2100 bytes are one 256-byte page more than a 2764 holds. The phrase names
    // just the page that falls outside, once below the base and once above the window.
    const struct {
        std::string file;
        const char* base;
        std::string phrase;
    } cases[] = {
        {low, "0xE000",
         "data at 0xDF00-0xDFFF lies outside the 2764 at base 0xE000 (0xE000-0xFFFF)"},
        {over, "$C000",
         "data at 0xE000-0xE0FF lies outside the 2764 at base 0xC000 (0xC000-0xDFFF)"},
    };
    for (const auto& c : cases) {
        for (const std::string command : {"load", "info", "send --simulator"}) {
            // The base is quoted because the shell would otherwise expand $C000 as a variable.
            // Both notations come back as 0x in the message.
            const auto run =
                Cli(command + " --type 2764 --base " + ShellQuote(c.base) + " " + c.file);
            EXPECT_EQ(run.exitCode, 1) << command << run.out;
            const Strings lines = test::Lines(run.out);
            // at() throws on a short output, where [] would read past the end.
            EXPECT_EQ(lines.at(1), "result 7") << run.out;
            // The phrase is expected twice: as a line of its own on stdout with a capital D, hence
            // substr(1), and on stderr after a colon in its lower-case form.
            EXPECT_NE(run.out.find("D" + c.phrase.substr(1) + "\n"), std::string::npos) << run.out;
            EXPECT_NE(run.err.find(": " + c.phrase), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("Date emulation"), std::string::npos) << "nothing is sent";
        }
    }
}

// A base is refused for a binary file, even a base of 0, and for values that are negative, carry
// trailing text or need more than 32 bits: 0x100000000 is one above the largest 32-bit number.
TEST_F(CliAddress, BaseOptionUsageErrors) {
    const std::string bin = ShellQuote(Write("rom.bin", "1234"));
    // A valid one-byte HEX file, so a failure can only come from the option.
    const std::string hex = ShellQuote(Write("rom.hex", ":0100000001FE\n:00000001FF\n"));
    for (const std::string& args :
         Strings{"load --base 0x100 " + bin, "info --base 0 " + bin,
                 "send --simulator --base 4 " + bin, "load --base -8192 " + hex,
                 "load --base 0xE000x " + hex, "load --base 0x100000000 " + hex}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        // No result line means that the arguments were refused before a load was reported.
        EXPECT_EQ(run.out.find("result"), std::string::npos) << args;
    }
    EXPECT_NE(Cli("load --base 4 " + bin).err.find("--offset places a binary file"),
              std::string::npos);
}

// A name that shows no format: the options are judged by the content, read
// from the open file the load then reads.
TEST_F(CliAddress, OptionsOfAFileOfNoKnownNameAreJudgedByItsContent) {
    const std::string hex = ShellQuote(Write("rom.dat", ":0100000001FE\n:00000001FF\n"));
    const std::string bin = ShellQuote(Write("rom.img", "1234"));
    const auto offset = Cli("load --offset 0x10 " + hex);
    EXPECT_EQ(offset.exitCode, 2);
    EXPECT_NE(offset.err.find("--offset: applies to binary files only, not to rom.dat"),
              std::string::npos)
        << offset.err;
    const auto placed = Cli("load --format bin --offset 0x10 " + bin);
    EXPECT_EQ(placed.exitCode, 0) << placed.err;
    const auto loaded = Cli("load --base 0 " + hex);
    EXPECT_EQ(loaded.exitCode, 0) << loaded.err;
    EXPECT_NE(loaded.out.find("result 3"), std::string::npos) << loaded.out;
}

// A FIFO whose name shows no format is neither waited on by the checks nor
// by the load: the load says why, once.
TEST_F(CliAddress, FifoOfNoKnownNameIsRefusedOnce) {
    const std::string fifo = dir.File("pipe.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto run = Cli("load --offset 0x10 " + ShellQuote(fifo));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "marbek-cli: cannot open " + fifo + ": not a regular file\n");
}

TEST_F(CliAddress, LanesShowEachEpromsBytesAndCrc) {
    // 16384 bytes split two ways give 8192 a lane, which fills a 2764 exactly. That is why the
    // spans below run to 0x1FFF.
    const Bytes rom = test::RandomBytes(24, 16384);
    const std::string hex = Peer("wide.hex", rom, 0x8000);
    Bytes even;
    Bytes odd;
    // Byte i belongs to lane i % 2 at offset i / 2; byte 5, for example, is lane 1's byte 2.
    for (std::size_t i = 0; i < rom.size(); ++i) {
        (i % 2 == 0 ? even : odd).push_back(rom[i]);
    }
    // Starts with a space, as it is appended straight to a command or to further options.
    const std::string common = " --type 2764 --base 0x8000 --split 2 " + hex;

    const auto all = Cli("load" + common);
    ASSERT_EQ(all.exitCode, 0) << all.out << all.err; // 16 KB fit two 2764s
    const Strings lines = test::Lines(all.out);
    // Without this, size() - 2 would wrap to a huge unsigned index on an output of fewer than two
    // lines.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[lines.size() - 2],
              "Lane 0 of 2: 0x0000-0x1FFF (8192 bytes) CRC16: " + HexText(Crc16Of(even), 4));
    EXPECT_EQ(lines.back(),
              "Lane 1 of 2: 0x0000-0x1FFF (8192 bytes) CRC16: " + HexText(Crc16Of(odd), 4));

    const auto dump = Cli("load --lane 1 --dump" + common);
    const Strings dumped = test::Lines(dump.out);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Four memo lines come first, then the lane heading at index 4 and the first dump row at index
    // 5.
    ASSERT_GE(dumped.size(), 6U);
    EXPECT_EQ(dumped[4].substr(0, 10), "Lane 1 of ");
    // Twelve characters cover the five-digit address, two spaces and two byte values. The row
    // starts at 00000 with the odd bytes, so a dumped lane is addressed as its own EPROM and not
    // as the CPU sees it.
    EXPECT_EQ(dumped[5].substr(0, 12),
              "00000  " + test::HexByte(odd[0]) + " " + test::HexByte(odd[1]));

    for (const auto& [lane, bytes] : {std::pair{0, even}, std::pair{1, odd}}) {
        const auto info = Cli("info --lane " + std::to_string(lane) + common);
        ASSERT_EQ(info.exitCode, 0) << info.err;
        const Checksums sums = ChecksumsOf(bytes);
        // The lane fills its EPROM, so the send span and the capacity cover the same bytes and
        // share one expected text.
        const std::string expected = "0x0000-0x1FFF (8192 bytes): CRC16 " + HexText(sums.crc16, 4) +
                                     "  CRC32 " + HexText(sums.crc32, 8) + "  Sum16 " +
                                     HexText(sums.sum16, 4);
        EXPECT_NE(info.out.find("Lane " + std::to_string(lane) + " of 2\n"), std::string::npos);
        EXPECT_NE(info.out.find("Send span " + expected + "\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Capacity 2764 " + expected + "\n"), std::string::npos) << info.out;
    }
}

// info --lane lists the lane's own written ranges: a 68000 ROM of 547
// bytes per lane at 0xFC0000, lane 1 of 2 on a 27256.
TEST_F(CliAddress, InfoOfALaneListsItsOwnRanges) {
    const std::string hex = Peer("m68k.hex", test::RandomBytes(25, 2 * 547), 0xFC0000);
    for (const std::string lane : {"0", "1"}) {
        const auto info =
            Cli("info --type 27256 --base 0xFC0000 --split 2 --lane " + lane + " " + hex);
        ASSERT_EQ(info.exitCode, 0) << info.out << info.err;
        EXPECT_NE(info.out.find("Ranges: 1 (547 bytes written)\nRange: 0x0000-0x0222 (547 bytes)\n"
                                "Send span"),
                  std::string::npos)
            << info.out;
    }
}

TEST_F(CliAddress, SplitUsageErrors) {
    const std::string hex = ShellQuote(Write("rom.hex", ":0100000001FE\n:00000001FF\n"));
    // Two 27512s or four 27256s would need 128 KB, twice the 64 KB image. A lane needs --split and
    // counts from 0, so lane 2 of 2 does not exist. A split send takes neither --lane nor --watch,
    // and its port list must match the number of lanes: one or three ports for two lanes are
    // refused.
    for (const std::string& args : Strings{
             "load --split 3 " + hex, "load --lane 1 " + hex, "info --split 2 --lane 2 " + hex,
             "load --split 2 --type 27512 " + hex, "load --split 4 --type 27256 " + hex,
             "send --split 2 --lane 0 --simulator " + hex, "send --split 2 --port /dev/null " + hex,
             "send --split 2 --port /dev/a,/dev/b,/dev/c " + hex,
             "send --split 2 --watch --simulator " + hex}) {
        const auto run = Cli(args);
        // A port that cannot be opened gives status 1, so 2 shows that the arguments themselves
        // were refused.
        EXPECT_EQ(run.exitCode, 2) << args << run.err;
        EXPECT_EQ(run.out.find("Date emulation"), std::string::npos) << args;
    }
}

TEST_F(CliAddress, SplitSendToSimulatedBoxes) {
    // 4096 bytes make two lanes of 2048, the size of a 2716.
    const std::string hex = Peer("rom.hex", test::RandomBytes(25, 4096), 0);
    const auto run = Cli("send --simulator --split 2 --type 2716 --log " + hex);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // On the terminal the lines of the two boxes share one stream, so a prefix tells them apart.
    for (const std::string box : {"sim0: ", "sim1: "}) {
        EXPECT_NE(run.out.find(box + "CRC16: "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(box + "End Data transfer\n"), std::string::npos) << run.out;
    }
    // Each lane has a log of its own, and there the lines carry no box prefix.
    for (const std::string log : {"EpromOrbaMem1-lane0.log", "EpromOrbaMem1-lane1.log"}) {
        EXPECT_EQ(test::Lines(test::ReadText(dir.File(log))).back(), "End Data transfer") << log;
    }
}

} // namespace
} // namespace marbek
