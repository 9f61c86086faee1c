#include "CliFixture.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "core/Memory.h"
#include "support/ElfFiles.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;
using Strings = std::vector<std::string>;

using CliLoad = test::CliFixture;

TEST_F(CliLoad, PrintsTheMemoLines) {
    const auto run =
        Cli("load " + ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n")));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The output is compared as one string, so line order, line ends and the absence of further
    // lines are covered too.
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
         {"Filename: rom.hex", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4",
          "Warning: rom.hex has no end record: it may be cut short"}},
        {"load " + bad,
         1,
         {"Filename: bad.hex", "result 6", "Bad record in line 2", "CRC16: 0x0FA1",
          "Bytes loaded: 4"}},
        {"load " + dir.File("none.hex"),
         1,
         {"Filename: none.hex", "result 4", "File not Open", "CRC16: 0x0000", "Bytes loaded: 0"}},
        {"load --type 2716 " + bin,
         1,
         {"Filename: rom.bin", "result 5", "CRC16: 0x5999", "Bytes loaded: 4096",
          "Warning: 4096 bytes do not fit the 2716's 2048",
          "Warning: data at 0x0800-0x0FFF lies above the 2716's last address 0x07FF"}},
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
    // The checksum is the complement of the sum of length, address and data: 0x07 + 0x10 + 0x0A is
    // 0x21, which gives 0xDE.
    const std::string data = "S107001001020304DE\n"; // 01 02 03 04 at 0x0010
    // DF in place of DE makes the second record of BAD.S28 bad. The S2 record of past.mot is valid
    // but puts its byte at 0x10000, the first address behind the 64 KB image, which gives result
    // 2. The upper-case name must be recognised like the others.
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
        // A send of a failed file must print just what load printed. Comparing the full list
        // proves that no transfer line follows.
        if (c.exitCode != 0) {
            const auto send = Cli("send --simulator " + ShellQuote(path));
            EXPECT_EQ(send.exitCode, 1) << c.name;
            EXPECT_EQ(test::Lines(send.out), c.lines) << c.name;
        }
    }
    // A name of no known extension: the content decides.
    const auto byContent = Cli("load " + ShellQuote(Write("rom.s20", data)));
    EXPECT_EQ(byContent.exitCode, 0) << byContent.err;
    // Result 3 shows that a record reader took the file; read as a binary it would have given 0.
    EXPECT_EQ(test::Lines(byContent.out).at(1), "result 3");
}

// load and info alike: a load that stops before a reader runs prints only
// the file name line, and info adds nothing to it.
TEST_F(CliLoad, ErrorsGoToStderr) {
    for (const std::string command : {"load", "info"}) {
        // The content gives no hint either, so the load stops with a reason on stdout, and stderr
        // names the option that settles the matter.
        const auto unknown = Cli(command + " " + ShellQuote(Write("notes.txt", "hello")));
        EXPECT_EQ(unknown.exitCode, 1) << command;
        EXPECT_EQ(unknown.out,
                  "Filename: notes.txt\nUnknown file type: not Intel HEX, S-records or ELF\n")
            << command;
        EXPECT_NE(unknown.err.find("notes.txt: unknown file type"), std::string::npos)
            << unknown.err;
        EXPECT_NE(unknown.err.find("--format ihex|srec|elf|bin"), std::string::npos) << unknown.err;

        const auto offset = Cli(command + " --offset abc " + ShellQuote(Write("rom.bin", "1234")));
        EXPECT_EQ(offset.exitCode, 2) << command;
        // A usage error comes earlier than an unknown type: not even the file name is printed.
        EXPECT_EQ(offset.out, "") << command;
        EXPECT_NE(offset.err.find("--offset"), std::string::npos) << offset.err;

        // Each failure ends with one line that says what failed and why.
        const std::string none = dir.File("none.hex");
        const auto missing = Cli(command + " " + ShellQuote(none));
        EXPECT_EQ(missing.exitCode, 1);
        EXPECT_EQ(test::Lines(missing.err).back(),
                  "marbek-cli: cannot open " + none + ": No such file or directory");
        // After the length byte 04 a record needs 2 address bytes, 1 type byte, 4 data bytes and 1
        // checksum, the 8 bytes the message asks for.
        const auto bad =
            Cli(command + " " + ShellQuote(Write("bad.hex", ":0400100001020304E2\n:04\n")));
        EXPECT_EQ(test::Lines(bad.err).back(),
                  "marbek-cli: bad.hex: bad record in line 2: length 0x04 asks for 8 bytes "
                  "after it, the line holds 0")
            << bad.err;
    }
}

TEST_F(CliLoad, WarningsForBytesWrittenTwiceAndDataAboveTheEprom) {
    // Two sections at 0 that differ, as objcopy writes an object file whose
    // sections all start there. The last value stays.
    const std::string overlap =
        ShellQuote(Write("overlap.hex", ":0400000001020304F2\n:0400000005060708E2\n:00000001FF\n"));
    // The second record replaces 01 02 03 04 by 05 06 07 08, so four addresses changed their
    // value. That is worth a warning but does not fail the load.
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
    // The text is searched for and not taken as the last line, because info prints its ranges and
    // sums after the warning. The data starts at 0x8000 and spans the 32 KB of a 27256, so that
    // base fits.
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

// A file of megabytes is read in parts by several threads: srec_cat's text
// of an image 40 times over, a byte of the first copy other than in the
// rest, loads the image and tells of that byte; a bad line near the end is
// named by its number.
TEST_F(CliLoad, ALargeFileLoadsAsReadLineByLine) {
    const Bytes rom = test::RandomBytes(40, kImageSize);
    Bytes first = rom;
    first[0xFF00] ^= 0xFF;
    auto withoutEnd = [](std::string hex) { return hex.erase(hex.rfind(":00000001FF")); };
    const std::string once = withoutEnd(test::ReadText(Peer("once.hex", rom, 0)));
    std::string text = withoutEnd(test::ReadText(Peer("first.hex", first, 0)));
    for (int i = 1; i < 40; ++i) {
        text += once;
    }
    const auto run = Cli("load " + ShellQuote(Write("large.hex", text + ":00000001FF\n")));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Lines(run.out),
              (Strings{"Filename: large.hex", "result 3", "CRC16: " + HexText(Crc16Of(rom), 4),
                       "Bytes loaded: 65536",
                       "Warning: 1 byte is written more than once with different values, the "
                       "first at 0xFF00; the last value written is kept"}));

    std::string bad = text;
    bad[bad.rfind(':', bad.size() - 2) + 9] = 'G';
    const auto refused = Cli("load " + ShellQuote(Write("bad.hex", bad)));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(test::Lines(refused.err).back(), "marbek-cli: bad.hex: bad record in line " +
                                                   std::to_string(test::Lines(text).size()) +
                                                   ": not hexadecimal: 'G' in column 10")
        << refused.err;
}

// The faults a file hides without them: a lost S-record line, two files
// joined with cat. Neither is sent.
TEST_F(CliLoad, LostLinesAndJoinedFilesAreBadRecords) {
    // The records are valid one by one. What is wrong in the cases below is only their number or
    // their order, which no checksum can show.
    const std::string a = "S107001001020304DE\n";
    const std::string b = "S107002001020304CE\n";
    const std::string hexA = ":0400100001020304E2\n:00000001FF\n";
    const std::string hexB = ":0400200001020304D2\n:00000001FF\n";
    struct Case {
        std::string name;
        std::string text;
        std::string last; // the last line on stderr of load
    };
    const Case cases[] = {
        {"lost.s19", a + "S5030002FA\nS9030000FC\n",
         "lost.s19: bad record in line 2: count record says 2 data records, 1 was read"},
        {"joined.s19", a + "S9030000FC\n" + b + "S9030000FC\n",
         "joined.s19: bad record in line 3: data after the end record"},
        {"joined.hex", hexA + hexB, "joined.hex: bad record in line 3: data after the end record"},
    };
    for (const Case& c : cases) {
        const std::string path = ShellQuote(Write(c.name, c.text));
        const auto load = Cli("load " + path);
        EXPECT_EQ(load.exitCode, 1) << c.name;
        EXPECT_EQ(test::Lines(load.out).at(1), "result 6") << c.name;
        EXPECT_EQ(test::Lines(load.err).back(), "marbek-cli: " + c.last);
        const auto send = Cli("send --simulator " + path);
        EXPECT_EQ(send.exitCode, 1) << c.name;
        // send gives the same reason as load and adds that nothing was sent.
        EXPECT_EQ(test::Lines(send.err).back(), "marbek-cli: " + c.last + ": not sent");
    }
}

// --format on load, info and send overrides both the name and the content.
TEST_F(CliLoad, FormatOverridesNameAndContent) {
    // The name says HEX and the content says S-records. The other file has a name without meaning
    // and starts with a colon like a HEX record.
    const std::string srecAsHex = ShellQuote(Write("rom.hex", "S107001001020304DE\nS9030000FC\n"));
    const std::string raw = ShellQuote(Write("rom.rom", ":not a record file"));
    // One check serves the three commands, since send prints the same load lines before its
    // transfer.
    for (const std::string command : {"load", "info", "send --simulator"}) {
        const auto srec = Cli(command + " --format srec " + srecAsHex);
        EXPECT_EQ(srec.exitCode, 0) << command << srec.err;
        EXPECT_EQ(test::Lines(srec.out).at(1), "result 3") << command;
        // The offset is accepted only because --format bin makes this a binary load; the same file
        // is refused with an offset further down.
        const auto bin = Cli(command + " --format bin --offset 0x100 " + raw);
        EXPECT_EQ(bin.exitCode, 0) << command << bin.err;
        EXPECT_EQ(test::Lines(bin.out).at(1), "result 0") << command;
    }
    // Without it, the name decides, then the content (':' here: a bad HEX file).
    EXPECT_EQ(Cli("load " + srecAsHex).exitCode, 1);
    EXPECT_NE(Cli("load " + raw).err.find("bad record in line 1"), std::string::npos);
    // The format has to be one of the names the program lists, so this is a usage error and not a
    // failed load.
    const auto unknownName = Cli("load --format motorola " + srecAsHex);
    EXPECT_EQ(unknownName.exitCode, 2);
    // An offset applies to what is read as a binary file, whatever its name.
    EXPECT_EQ(Cli("load --offset 4 " + raw).exitCode, 2);
    // Naming a record format rules the offset out just as a recognised record file does: its
    // records carry their own addresses.
    EXPECT_EQ(Cli("load --format srec --offset 4 " + srecAsHex).exitCode, 2);
}

TEST_F(CliLoad, ElfFiles) {
    const test::Bytes payload = test::RandomBytes(7, 512);
    const std::string elf = dir.File("rom.axf");
    // Fatal on failure, since the rest of the test works on the linked file.
    ASSERT_EQ(test::LinkElf(dir, payload, 0xE000, 0x0400, 0x80, "elf32-i386", elf), "");
    const auto load = Cli("load --type 27512 " + ShellQuote(elf));
    EXPECT_EQ(load.exitCode, 0) << load.err;
    // The CRC covers the 512 payload bytes alone, so nothing else of the ELF file may end up in
    // the image.
    EXPECT_EQ(test::Lines(load.out),
              (Strings{"Filename: rom.axf", "result 3", "CRC16: " + HexText(Crc16Of(payload), 4),
                       "Bytes loaded: 512"}));
    // By content under another name, and info's ranges.
    const std::string renamed = dir.File("firmware");
    // The copy has no extension, so only its content can identify it.
    std::filesystem::copy_file(elf, renamed);
    const auto info = Cli("info " + ShellQuote(renamed));
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // 512 bytes are 0x200, so the range from 0xE000 ends at 0xE1FF.
    EXPECT_NE(info.out.find("Range: 0xE000-0xE1FF (512 bytes)\n"), std::string::npos) << info.out;

    const std::string object = dir.File("rom.o");
    // objcopy wraps raw bytes in a relocatable object, which has sections but no program headers
    // and so nothing that says where to load them. The input payload.bin is not written here:
    // LinkElf must have left it in the directory.
    const auto made =
        test::RunCommand("objcopy -I binary -O elf32-big " + ShellQuote(dir.File("payload.bin")) +
                         " " + ShellQuote(object));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The format is forced, so the refusal comes from the ELF reader and not from the type
    // detection. It counts as a failed load, status 1.
    const auto refused = Cli("load --format elf " + ShellQuote(object));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(test::Lines(refused.err).back(),
              "marbek-cli: rom.o: no loadable segment with data (an object file?); link it into "
              "an executable first");
}

TEST_F(CliLoad, UsageErrorsExitWith2) {
    const std::string hex = ShellQuote(Write("rom.hex", ":00000001FF\n"));
    const std::string srec = ShellQuote(Write("rom.srec", "S9030000FC\n"));
    // Covers a missing command, a missing file, values out of range, an unknown command and
    // option, and an offset on record files.
    for (const std::string& args :
         Strings{"", "load", "load --image 3 " + hex, "load --type 2708 " + hex, "frobnicate",
                 "load --bogus " + hex, "load --offset 4 " + hex, "load --offset 4 " + srec}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(run.out.find("result"), std::string::npos) << args;
    }
    EXPECT_NE(Cli("frobnicate").err.find("unknown command 'frobnicate'"), std::string::npos);
    EXPECT_EQ(Cli("--help").exitCode, 0);
    const auto version = Cli("--version");
    EXPECT_EQ(version.exitCode, 0);
    // Only the start is checked, so a new version number does not break the test.
    EXPECT_TRUE(version.out.starts_with("marbek-cli ")) << version.out;
    // The licence it may be passed on under.
    EXPECT_NE(version.out.find("\nCopyright (c) 2026 The MARBEK developers. MIT License"),
              std::string::npos)
        << version.out;
}

TEST_F(CliLoad, DumpNeverPassesControlCharactersToTheTerminal) {
    // One full dump row: escape sequences, bell, line ends, tab, zero and bytes above 0x7E, with a
    // few printable characters between them.
    const test::Bytes rom{'A',  'B',  0x1B, '[',  '2',  'J',  0x07, 0x7F,
                          0x01, 0x0A, 0x0D, 0x09, 0x00, 0x80, 0xFF, '~'};
    const std::string path = dir.File("ctl.bin");
    test::WriteBytes(path, rom);
    const auto run = Cli("load --dump " + ShellQuote(path));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    // Four memo lines, then the whole 64 KB image at 16 bytes a row, 65536 / 16 = 4096 rows,
    // however short the file is.
    ASSERT_EQ(lines.size(), 4U + 4096U);
    // The hex columns show the true values; in the text column a byte outside 0x20-0x7E becomes a
    // dot, so 0x7F does and 0x7E does not.
    EXPECT_EQ(lines[4],
              "00000  41 42 1B 5B 32 4A 07 7F - 01 0A 0D 09 00 80 FF 7E  AB.[2J.........~");
    // The second row lies behind the file's 16 bytes and shows the erased value.
    EXPECT_EQ(lines[5],
              "00010  FF FF FF FF FF FF FF FF - FF FF FF FF FF FF FF FF  ................");
    EXPECT_EQ(lines.back().substr(0, 7), "0FFF0  ");
    for (const char c : run.out) {
        // Where char is signed, 0x80 would be negative and the comparison would go wrong; the cast
        // makes it 128. On failure the value is printed as a number, so the test's own output
        // stays printable as well.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
    }
}

TEST_F(CliLoad, BundledExampleLoads) {
    // MARBEK_EXAMPLES must be defined by the build as the path of the examples directory. The file
    // is read where it lies, so this test fails if the example is moved or stops being a valid HEX
    // file.
    const auto run = Cli("load --dump " + ShellQuote(std::string(MARBEK_EXAMPLES) + "/demo.hex"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::Lines(run.out).at(1), "result 3");
}

} // namespace
} // namespace marbek
