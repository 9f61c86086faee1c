#include "CliFixture.h"
#include "support/TestFiles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::ShellQuote;
using Strings = std::vector<std::string>;

// Runs a command that must succeed (srec_cat, python3); returns its stdout.
std::string Tool(const std::string& commandLine) {
    // A failing tool is reported with its command and stderr, but the text is returned all the
    // same, as a fatal assertion cannot be used in a function that returns a value.
    const test::ProcessResult run = test::RunCommand(commandLine);
    EXPECT_EQ(run.exitCode, 0) << commandLine << "\n" << run.err;
    return run.out;
}

// The checksums of spans of an image file as `info` prints them, one line a
// span (its first and last address are the arguments after the file),
// computed by Python alone: zlib's CRC-32, sum() and a CRC-16/ARC table
// built from the reflected polynomial 0xA001.
constexpr const char* kPythonSums = R"(import sys, zlib
image = open(sys.argv[1], 'rb').read()
table = []
for i in range(256):
    c = i
    for _ in range(8):
        c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    table.append(c)
for first, last in zip(sys.argv[2::2], sys.argv[3::2]):
    data = image[int(first):int(last) + 1]
    crc = 0
    for b in data:
        crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF]
    print('CRC16 0x%04X  CRC32 0x%08X  Sum16 0x%04X' % (crc, zlib.crc32(data), sum(data) & 0xFFFF))
)";

// An inclusive span of image addresses.
struct Span {
    // Both ends belong to the span, so its size is last - first + 1: 0x0040 to 0x800F is 32720
    // bytes.
    std::uint32_t first;
    std::uint32_t last;
};

class CliInfo : public test::CliFixture {
  protected:
    // One Python run for all spans of an image: its start is most of the cost.
    static Strings PythonSums(const std::string& imagePath, const std::vector<Span>& spans) {
        // The script goes in through -c, so sys.argv[1] is the image and the addresses follow in
        // pairs.
        std::string command = ShellQuote(MARBEK_PYTHON3) + " -c " + ShellQuote(kPythonSums) + " " +
                              ShellQuote(imagePath);
        for (const Span& span : spans) {
            // Decimal, because the script reads the addresses with int(), which rejects a 0x
            // prefix by default.
            command += " " + std::to_string(span.first) + " " + std::to_string(span.last);
        }
        Strings sums = test::Lines(Tool(command));
        EXPECT_EQ(sums.size(), spans.size());
        // Keeps sums[i] within bounds for every requested span even if Python printed too little;
        // the line before has then already failed the test.
        sums.resize(spans.size());
        return sums;
    }
    // For an image held in memory. Each call overwrites the same file, which does no harm, as
    // Python has finished before the call returns.
    Strings PythonSums(const test::Bytes& image, const std::vector<Span>& spans) {
        const std::string path = dir.File("expected.img");
        test::WriteBytes(path, image);
        return PythonSums(path, spans);
    }
    // The load line of the send span's CRC-16, from its sums text.
    static std::string CrcLine(const std::string& sums) { return "CRC16: " + sums.substr(6, 6); }
};

// Three runs, the first made of two adjacent blocks, written by srec_cat; the
// image it describes is rendered by srec_cat as well.
class CliInfoHexWithGaps : public CliInfo {
  protected:
    void SetUp() override {
        // The end address of -generate is exclusive. 0x0040-0x00FF (192 bytes) and 0x0100-0x017F
        // (128) touch and must be reported as one range of 320; with 564 and 16 more that makes
        // 900 bytes written.
        Tool("srec_cat -generate 0x0040 0x0100 -repeat-string MARBEK -generate 0x0100 0x0180 "
             "-constant 0x00 "
             "-generate 0x1000 0x1234 -repeat-data 0xFF 0x01 0x80 -generate 0x8000 0x8010 "
             "-constant 0xFF "
             "-o " +
             ShellQuote(hex) + " -intel");
        // Gaps get 0xFF, the value of an erased EPROM cell, up to the full 64 KB. The gaps count
        // in the checksums, so another fill value would change every expected sum.
        Tool("srec_cat " + ShellQuote(hex) + " -intel -fill 0xFF 0 0x10000 -o " +
             ShellQuote(image) + " -binary");
    }
    // These initialisers may use dir because the base class is constructed first; SetUp runs later
    // still and finds both paths ready.
    const std::string hex = dir.File("rom.hex");
    const std::string image = dir.File("rom.img");
};

TEST_F(CliInfoHexWithGaps, PrintsEveryRunAndTheSums) {
    const auto run = Cli("info " + ShellQuote(hex));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Two spans are summed: from the first written byte to the last with the gaps in between,
    // which is what a send covers, and the whole EPROM.
    const Strings sums = PythonSums(image, {{0x0040, 0x800F}, {0, 0xFFFF}});
    // CrcLine cuts six characters from position 6 of the sums text, so "CRC16 0x0FA1  CRC32 ..."
    // gives "CRC16: 0x0FA1". The loaded count is the 32720 bytes of the span, not the 900 written.
    EXPECT_EQ(test::Lines(run.out), (Strings{
                                        "Filename: rom.hex",
                                        "result 3",
                                        CrcLine(sums[0]),
                                        "Bytes loaded: 32720",
                                        "Ranges: 3 (900 bytes written)",
                                        "Range: 0x0040-0x017F (320 bytes)",
                                        "Range: 0x1000-0x1233 (564 bytes)",
                                        "Range: 0x8000-0x800F (16 bytes)",
                                        "Send span 0x0040-0x800F (32720 bytes): " + sums[0],
                                        "Capacity 27512 0x0000-0xFFFF (65536 bytes): " + sums[1],
                                    }));
    EXPECT_EQ(run.err, "");
}

TEST_F(CliInfoHexWithGaps, OverCapacityStillPrintsTheInfo) {
    const auto run = Cli("info --type 2764 " + ShellQuote(hex));
    EXPECT_EQ(run.exitCode, 1);
    const Strings lines = test::Lines(run.out);
    ASSERT_EQ(lines.size(), 12U) << run.out;
    EXPECT_EQ(lines[1], "result 1");
    EXPECT_EQ(lines[4], "Warning: 32720 bytes do not fit the 2764's 8192");
    EXPECT_EQ(lines[5], "Warning: data at 0x8000-0x800F lies above the 2764's last address 0x1FFF");
    EXPECT_EQ(lines[9], "Range: 0x8000-0x800F (16 bytes)");
    const Strings sums = PythonSums(image, {{0x0040, 0x800F}, {0, 0x1FFF}});
    EXPECT_EQ(lines[10], "Send span 0x0040-0x800F (32720 bytes): " + sums[0]);
    EXPECT_EQ(lines[11], "Capacity 2764 0x0000-0x1FFF (8192 bytes): " + sums[1]);
}

TEST_F(CliInfoHexWithGaps, SrecordOfTheSameDataGivesTheSameInfo) {
    const std::string srec = dir.File("rom.s19");
    Tool("srec_cat " + ShellQuote(hex) + " -intel -o " + ShellQuote(srec) + " -motorola");
    // The HEX report serves as the expectation, so both readers are held to the same ranges and
    // sums.
    const Strings fromHex = test::Lines(Cli("info " + ShellQuote(hex)).out);
    const auto run = Cli("info " + ShellQuote(srec));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    ASSERT_EQ(lines.size(), fromHex.size()) << run.out;
    EXPECT_EQ(lines[0], "Filename: rom.s19");
    // Past the file name and the reader's result code, every line is the same.
    EXPECT_EQ(Strings(lines.begin() + 2, lines.end()), Strings(fromHex.begin() + 2, fromHex.end()));
}

TEST_F(CliInfo, BinaryAtAnOffsetOnA2764) {
    const std::string bin = dir.File("rom.bin");
    // 3000 bytes are 0xBB8, so from 0x800 they end at 0x13B7, well inside a 2764.
    test::WriteBytes(bin, test::RandomBytes(11, 3000));
    const std::string image = dir.File("rom.img");
    // Filled only to 0x2000, the size of the 2764, since no span below reaches further.
    Tool("srec_cat " + ShellQuote(bin) + " -binary -offset 0x800 -fill 0xFF 0 0x2000 -o " +
         ShellQuote(image) + " -binary");

    // Single quotes keep the shell from expanding $800. A binary load reports result 0 where a HEX
    // file reports 3.
    const auto run = Cli("info --type 2764 --offset '$800' " + ShellQuote(bin));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Strings sums = PythonSums(image, {{0x800, 0x13B7}, {0, 0x1FFF}});
    EXPECT_EQ(test::Lines(run.out), (Strings{
                                        "Filename: rom.bin",
                                        "result 0",
                                        CrcLine(sums[0]),
                                        "Bytes loaded: 3000",
                                        "Ranges: 1 (3000 bytes written)",
                                        "Range: 0x0800-0x13B7 (3000 bytes)",
                                        "Send span 0x0800-0x13B7 (3000 bytes): " + sums[0],
                                        "Capacity 2764 0x0000-0x1FFF (8192 bytes): " + sums[1],
                                    }));
}

TEST_F(CliInfo, FailedLoadsStillShowWhatTheImageHolds) {
    // What the image holds before anything is loaded. The failed loads below are measured against
    // it, with or without the four bytes at 0x0010.
    const test::Bytes erased(65536, 0xFF);
    test::Bytes withFour = erased;
    for (std::size_t i = 0; i < 4; ++i) {
        withFour[0x10 + i] = static_cast<std::uint8_t>(i + 1);
    }
    // The first span is the 2048 bytes of a 2716, for the case that names that type; the other
    // cases use the default of 64 KB.
    const Strings erasedSums = PythonSums(erased, {{0, 0x7FF}, {0, 0xFFFF}});
    const Strings withFourSums = PythonSums(withFour, {{0x10, 0x13}, {0, 0xFFFF}});
    const std::string erasedEprom = "Capacity 27512 0x0000-0xFFFF (65536 bytes): " + erasedSums[1];
    const std::string good = ":0400100001020304E2\n";
    const std::string big = dir.File("big.bin");
    // 4096 bytes from 0xF001 would end at 0x10000, a single byte too far. The load is then refused
    // as a whole: no ranges, and the capacity sums are those of the erased image.
    test::WriteBytes(big, test::Bytes(4096, 0x11));
    struct Case {
        std::string args;
        Strings lines;
        std::string err; // the last line on stderr, after "marbek-cli: "
    };
    // The report depends on how far the load got. A bad second line leaves the first record in the
    // image and its sums are shown; an empty HEX file shows an empty span; a file that cannot be
    // opened ends after the byte count, and only the HEX name adds the "File not Open" line.
    const Case cases[] = {
        {"info --type 2716 " + ShellQuote(Write("none.hex", ":00000001FF\n")),
         {"Filename: none.hex", "result 0", "CRC16: 0x0000", "Bytes loaded: 0", "Ranges: No data",
          "Send span: empty (0 bytes)",
          "Capacity 2716 0x0000-0x07FF (2048 bytes): " + erasedSums[0]},
         "none.hex: no data"},
        {"info " + ShellQuote(Write("bad.hex", good + ":0400100001020304E3\n" + good)),
         {"Filename: bad.hex", "result 6", "Bad record in line 2", "CRC16: 0x0FA1",
          "Bytes loaded: 4", "Ranges: 1 (4 bytes written)", "Range: 0x0010-0x0013 (4 bytes)",
          "Send span 0x0010-0x0013 (4 bytes): " + withFourSums[0],
          "Capacity 27512 0x0000-0xFFFF (65536 bytes): " + withFourSums[1]},
         "bad.hex: bad record in line 2: checksum 0xE3, the record's bytes give 0xE2"},
        {"info --offset 0xF001 " + ShellQuote(big),
         {"Filename: big.bin", "result 5", "CRC16: 0x0000", "Bytes loaded: 4096", "Ranges: No data",
          "Send span 0xF001-0x10000 (4096 bytes): past the end of the 64 KB image", erasedEprom},
         "big.bin: offset + size exceeds the EPROM or the 64 KB image"},
        {"info " + ShellQuote(dir.File("gone.hex")),
         // Nothing was read: no ranges and no checksums of an erased EPROM.
         {"Filename: gone.hex", "result 4", "File not Open", "CRC16: 0x0000", "Bytes loaded: 0"},
         "cannot open " + dir.File("gone.hex") + ": No such file or directory"},
        {"info " + ShellQuote(dir.File("gone.bin")),
         {"Filename: gone.bin", "result 4", "CRC16: 0x0000", "Bytes loaded: 0"},
         "cannot open " + dir.File("gone.bin") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args;
        EXPECT_EQ(test::Lines(run.out), c.lines) << c.args;
        // The whole of stderr is compared, so one line and nothing else may appear there.
        EXPECT_EQ(run.err, "marbek-cli: " + c.err + "\n") << c.args;
    }
}

TEST_F(CliInfo, UsageErrorsExitWith2) {
    const std::string hex = ShellQuote(Write("rom.hex", ":00000001FF\n"));
    // Dumping and choosing an image half belong to load and are refused here, as is a type outside
    // the known ones.
    for (const std::string& args : Strings{"info", "info --image 2 " + hex,
                                           "info --type 2708 " + hex, "info --dump " + hex}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        // A load of this empty file would also fail, but with status 1 and after its name line;
        // neither may be seen here.
        EXPECT_EQ(run.out.find("Filename"), std::string::npos) << args;
    }
    const auto help = Cli("info --help");
    EXPECT_EQ(help.exitCode, 0);
    // The help must explain the words that a reader meets in the report.
    for (const char* word : {"Ranges: No data", "Send span", "Capacity TYPE", "Exit status"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word << "\n" << help.out;
    }
}

// An ELF file linked for a 6502-like target at 0xE000: code, and data that
// runs at 0x0200 and is kept in the ROM after the code. info names both at
// their EPROM addresses; the bss, which has no bytes in the ROM, is left out.
TEST_F(CliInfo, NamesTheElfSectionsThatLandInTheEprom) {
    test::WriteBytes(dir.File("text.bin"), test::RandomBytes(7, 0x1A40));
    test::WriteBytes(dir.File("data.bin"), test::RandomBytes(8, 0x40));
    test::WriteText(dir.File("rom.ld"), "SECTIONS {\n"
                                        "  .text 0xE000 : { text.o(.text) }\n"
                                        "  .data 0x0200 : AT(0xFA40) { data.o(.data) }\n"
                                        "  .bss (NOLOAD) : { . = . + 0x40; }\n"
                                        "  /DISCARD/ : { *(*) }\n}\n");
    Tool("cd " + ShellQuote(dir.Path().string()) +
         " && objcopy -I binary -O elf32-i386 -B i386 --rename-section .data=.text,alloc,load,"
         "code,contents text.bin text.o && objcopy -I binary -O elf32-i386 -B i386 data.bin "
         "data.o && ld -m elf_i386 -e 0 -T rom.ld text.o data.o -o rom.elf");
    const test::ProcessResult run = Cli("info --type 2764 --base 0xE000 rom.elf");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Strings lines = test::Lines(run.out);
    const Strings expected{"Ranges: 1 (6784 bytes written)", "Range: 0x0000-0x1A7F (6784 bytes)",
                           "Section .text 0x0000-0x1A3F (6720 bytes)",
                           "Section .data 0x1A40-0x1A7F (64 bytes)"};
    ASSERT_GE(lines.size(), 8U) << run.out;
    EXPECT_EQ(Strings(lines.begin() + 4, lines.begin() + 8), expected) << run.out;

    // With a lane, the lines describe the lane, and sections are not named.
    const test::ProcessResult lane =
        Cli("info --type 2764 --split 2 --lane 0 rom.elf --base 0xE000");
    EXPECT_EQ(lane.out.find("Section "), std::string::npos) << lane.out;
}

} // namespace
} // namespace marbek
