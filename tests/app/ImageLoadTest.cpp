#include "app/ImageLoad.h"

#include "support/ElfFiles.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace marbek {
namespace {

using test::Bytes;
using Strings = std::vector<std::string>;

// The last extension counts, as a whole and without regard to case: x.hex.bin is binary, while
// rom.hexx and rom.s190 match nothing. The dot in dir.hex/rom belongs to the folder, so that name
// has no extension. None is not yet a refusal, since LoadImageFile goes on to judge such files by
// content.
TEST(ReaderForPath, PicksTheReaderByExtensionInAnyCase) {
    const std::pair<const char*, ReaderKind> cases[] = {
        {"ROM.HEX", ReaderKind::IntelHex},
        {"/a/b/rom.Hex", ReaderKind::IntelHex},
        {"rom.ihx", ReaderKind::IntelHex},
        {"rom.BIN", ReaderKind::Binary},
        {"x.hex.bin", ReaderKind::Binary},
        {"rom.txt", ReaderKind::None},
        {"rom", ReaderKind::None},
        {"dir.hex/rom", ReaderKind::None},
        {"rom.hexx", ReaderKind::None},
        {"rom.s19", ReaderKind::MotorolaSrec},
        {"ROM.S28", ReaderKind::MotorolaSrec},
        {"rom.S37", ReaderKind::MotorolaSrec},
        {"rom.SRec", ReaderKind::MotorolaSrec},
        {"rom.mot", ReaderKind::MotorolaSrec},
        {"rom.s", ReaderKind::None},
        {"rom.s1", ReaderKind::None},
        {"rom.s190", ReaderKind::None},
        {"rom.elf", ReaderKind::Elf},
        {"ROM.OUT", ReaderKind::Elf},
        {"rom.Axf", ReaderKind::Elf},
        {"rom.o", ReaderKind::None},
    };
    for (const auto& [path, kind] : cases) {
        EXPECT_EQ(ReaderForPath(path), kind) << path;
    }
}

class ImageLoad : public testing::Test {
  protected:
    ImageLoad() : buffer(kImageSize, kErasedByte) {}

    LoadReport Load(const std::filesystem::path& path, LoadOptions options = {}) {
        return LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 2},
                             options);
    }

    test::TempDir dir;
    Bytes buffer;
    sMemory record;
};

TEST_F(ImageLoad, GoodHexFile) {
    const std::string path = dir.File("rom.hex");
    // Length 04, address 0010, type 00 and the bytes 1 to 4 add up to 0x1E, so the checksum is
    // 0x100 - 0x1E = 0xE2. Other readers are given the same four bytes, which is why their memo
    // shows the same CRC, 0x0FA1.
    test::WriteText(path, ":0400100001020304E2\n:00000001FF\n");
    const LoadReport report = Load(path);
    EXPECT_EQ(report.lines,
              (Strings{"Filename: rom.hex", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4"}));
    EXPECT_TRUE(report.Loaded());
    EXPECT_TRUE(report.redrawDump);
    EXPECT_EQ(record.FileName, path);
    EXPECT_EQ(record.ImageNo, 2U);
}

// What the window shows in its memo: the same warnings as the command
// line, with the hint for data past 0xFFFF naming the window's field; the
// warnings are also apart, for a front end that hides the memo lines.
TEST_F(ImageLoad, WarningsAndTheHintNameTheWindowsField) {
    LoadOptions options;
    options.baseName = "Base address";
    options.epromItemIndex = 0; // a 2716
    const std::string cut = dir.File("cut.hex");
    test::WriteText(cut, ":0400000001020304F2\n:0408000001020304EA\n"); // 0x0000..0x0803, no end
    const LoadReport cutReport = Load(cut, options);
    const Strings warnings{
        "Warning: 2052 bytes do not fit the 2716's 2048",
        "Warning: data at 0x0800-0x0803 lies above the 2716's last address 0x07FF",
        "Warning: cut.hex has no end record: it may be cut short",
    };
    EXPECT_EQ(cutReport.warnings, warnings);
    EXPECT_EQ(Strings(cutReport.lines.end() - 3, cutReport.lines.end()), warnings);

    // 0xFC0000..0xFC0003 (linear base 0x00FC), whole.
    const std::string high = dir.File("high.hex");
    test::WriteText(high, ":0200000400FCFE\n:0400000001020304F2\n:00000001FF\n");
    const LoadReport highReport = Load(high, options);
    EXPECT_EQ(highReport.outcome, LoadOutcome::PastEnd);
    EXPECT_TRUE(highReport.warnings.empty());
    EXPECT_EQ(highReport.lines.back(),
              "Data at 0xFC0000-0xFC0003 reaches past 0xFFFF (Base address 0xFC0000 maps it to "
              "the EPROM)");
    EXPECT_EQ(LoadProblemText(highReport, high),
              "high.hex: a record reaches past 0xFFFF (Base address 0xFC0000 maps it to the "
              "EPROM); reading stopped there");
}

TEST_F(ImageLoad, HexFileThatDoesNotOpen) {
    // A file that does not open leaves the record's count alone, so this stale 77 is what the memo
    // prints as bytes loaded. Whether a load worked must be taken from the outcome, not from that
    // line.
    record.ByteCount = 77;
    // The name alone selects the Intel HEX reader, which then reports the failed open as its own
    // result 4. A missing file with an unknown extension gets no reader and so no result line.
    const std::string path = dir.File("gone.HEX");
    const LoadReport report = Load(path, {5, "0", false});
    EXPECT_EQ(report.lines, (Strings{"Filename: gone.HEX", "result 4", "File not Open",
                                     "CRC16: 0x0000", "Bytes loaded: 77"}));
    EXPECT_FALSE(report.Loaded());
    EXPECT_FALSE(report.redrawDump);
    EXPECT_EQ(record.ImageNo, 2U);
    // With the buffer erased first, the dump must show the erased buffer.
    EXPECT_TRUE(Load(path, {5, "0", true}).redrawDump);
}

TEST_F(ImageLoad, BadRecordLineFollowsTheResult) {
    const std::string path = dir.File("bad.ihx");
    test::WriteText(path, ":0400100001020304E2\r\n:0400100001020304E3\r\n");
    EXPECT_EQ(Load(path).lines, (Strings{"Filename: bad.ihx", "result 6", "Bad record in line 2",
                                         "CRC16: 0x0FA1", "Bytes loaded: 4"}));
}

TEST_F(ImageLoad, BinaryFileAtAnOffset) {
    const std::string path = dir.File("rom.bin");
    test::WriteBytes(path, {1, 2, 3, 4});
    // The $ marks hexadecimal, so the bytes land at 0x10 to 0x13, inside the 2 KB of the 2716 at
    // index 0. For a binary file 0 is the result of a good load, where the HEX reader gives 3.
    const LoadReport report = Load(path, {0, "$10", true});
    EXPECT_EQ(report.lines,
              (Strings{"Filename: rom.bin", "result 0", "CRC16: 0x0FA1", "Bytes loaded: 4"}));
    EXPECT_TRUE(report.Loaded());
    EXPECT_EQ(record.StartAddress, 0x10U);
}

TEST_F(ImageLoad, OffsetThatIsNotANumberStopsTheLoad) {
    const std::string path = dir.File("rom.bin");
    test::WriteBytes(path, {1, 2, 3, 4});
    // The middle character is the letter O, not a zero. The record shows the order of steps: the
    // file name is stored before the offset is parsed, and ImageNo is set after it. A failed parse
    // therefore leaves the new name with ImageNo still 0, ends the memo after the file name and
    // puts its message, German for "is not a valid integer value", into report.error.
    const LoadReport report = Load(path, {5, "1O0", true});
    EXPECT_EQ(report.lines, Strings{"Filename: rom.bin"});
    EXPECT_EQ(report.error, "'1O0' ist kein gültiger Integerwert");
    EXPECT_EQ(report.outcome, LoadOutcome::NotRun);
    EXPECT_FALSE(report.redrawDump);
    EXPECT_EQ(record.FileName, path);
    EXPECT_EQ(record.ImageNo, 0U);
}

// A base typed as text that is no address refuses every reader of record
// files, however it was chosen, before anything of the image changes; a
// binary file has no addresses and loads.
TEST_F(ImageLoad, ABaseThatIsNoAddressRefusesEveryRecordReader) {
    const std::string hex = ":0400100001020304E2\n:00000001FF\n";
    const std::string srec = "S107001001020304DE\nS9030000FC\n";
    const struct {
        const char* name;
        std::string text;
        std::optional<ReaderKind> format;
    } cases[] = {
        {"rom.hex", hex, std::nullopt},         {"rom", hex, std::nullopt}, // by its content
        {"rom.s19", srec, std::nullopt},        {"rom.dat", srec, std::nullopt},
        {"rom.txt", hex, ReaderKind::IntelHex},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(c.name);
        test::WriteText(path, c.text);
        record.FileName = "/old/rom.hex";
        record.BaseAddress = 0xE000;
        record.ImageNo = 0;
        buffer[0x10] = 0x12;
        LoadOptions options;
        options.format = c.format;
        options.base = 0xC0; // what the text before the mistake would give
        options.baseRefusal = "Base address '0xC0OO' is not an address";
        const LoadReport report = Load(path, options);
        EXPECT_EQ(report.error, options.baseRefusal) << c.name;
        EXPECT_EQ(report.outcome, LoadOutcome::NotRun) << c.name;
        EXPECT_EQ(LoadProblemText(report, path), options.baseRefusal) << c.name;
        EXPECT_EQ(report.lines, Strings{"Filename: " + std::string(c.name)});
        EXPECT_EQ(buffer[0x10], 0x12) << c.name;
        EXPECT_EQ(record.FileName, "/old/rom.hex") << c.name;
        EXPECT_EQ(record.BaseAddress, 0xE000U) << c.name;
        EXPECT_EQ(record.ImageNo, 0U) << c.name;
    }
    const std::string bin = dir.File("rom.bin");
    test::WriteBytes(bin, {1, 2});
    LoadOptions options;
    options.baseRefusal = "Base address 'E000' is not an address";
    const LoadReport report = Load(bin, options);
    EXPECT_TRUE(report.Loaded());
    EXPECT_EQ(report.error, std::nullopt);
    EXPECT_EQ(buffer[0], 1);
}

// Without a reader the record keeps its old file name and the buffer its bytes, yet ImageNo
// becomes 2. That is the reverse of a bad offset, which changes the name but not the number.
TEST_F(ImageLoad, UnknownTypeLoadsNothingButSetsTheImage) {
    record.FileName = "/old/rom.hex";
    buffer[5] = 0x12;
    const std::string path = dir.File("notes.txt");
    // The blank line and the indent are skipped when the content is judged, so the 'h' decides,
    // and it starts no known format.
    test::WriteText(path, "\n  hello\n");
    const LoadReport report = Load(path);
    EXPECT_EQ(report.lines, (Strings{"Filename: notes.txt",
                                     "Unknown file type: not Intel HEX, S-records or ELF"}));
    EXPECT_EQ(report.reader, ReaderKind::None);
    EXPECT_EQ(report.outcome, LoadOutcome::NotRun);
    EXPECT_EQ(record.FileName, "/old/rom.hex");
    EXPECT_EQ(buffer[5], 0x12);
    EXPECT_EQ(record.ImageNo, 2U);
    EXPECT_EQ(LoadProblemText(report, path),
              "notes.txt: unknown file type: neither its name nor its content shows a format; "
              "give one with --format ihex|srec|elf|bin");
}

TEST(ReaderForContent, FirstBytesThatAreNotBlank) {
    // Blanks and line ends may precede ':' or 'S' plus a digit, but the ELF mark has to be the
    // very first byte, so one blank before it gives None. A lower-case s or a control byte such as
    // 0x1A is no match either. The literals are split after \x7F because the E that follows would
    // be read as another hex digit of the escape, and the explicit lengths keep bytes that a zero
    // would cut off.
    const std::pair<std::string, ReaderKind> cases[] = {
        {":00000001FF", ReaderKind::IntelHex},
        {"\r\n \t:0400", ReaderKind::IntelHex},
        {"S00600004844521B", ReaderKind::MotorolaSrec},
        {"\n\nS1", ReaderKind::MotorolaSrec},
        {std::string("\x7F"
                     "ELF\x01\x01",
                     6),
         ReaderKind::Elf},
        {"S", ReaderKind::None},
        {"SX", ReaderKind::None},
        {"s1", ReaderKind::None},
        {" \x7F"
         "ELF",
         ReaderKind::None},
        {"\x1A:00", ReaderKind::None},
        {"", ReaderKind::None},
        {"   \n", ReaderKind::None},
        {std::string("\0\0\x01", 3), ReaderKind::None},
    };
    for (const auto& [text, kind] : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        EXPECT_EQ(ReaderForContent(std::span(bytes, text.size())), kind) << text;
    }
}

// Any name: by extension first, then by content; a named format overrides both.
TEST_F(ImageLoad, ReaderByNameThenContentAndFormatOverBoth) {
    // An empty format leaves the choice to name and content, while a set one is used whatever they
    // say. The result text is the reader's own number as the memo shows it.
    struct Case {
        const char* name;
        std::string text;
        std::optional<ReaderKind> format;
        ReaderKind reader;
        const char* result;
    };
    // Both texts put the bytes 1 to 4 at 0x0010. In the S-record, length 07, address 0010 and the
    // data add up to 0x21, and the ones' complement of that is the checksum 0xDE. Intel HEX uses
    // the two's complement instead.
    const std::string hex = ":0400100001020304E2\n:00000001FF\n";
    const std::string srec = "S107001001020304DE\nS9030000FC\n";
    // Result 6 comes up for two reasons: S-record text under a .hex name has no ':' in its first
    // line, and HEX text forced through the ELF reader is no ELF file. The binary format takes the
    // same HEX text as raw bytes and gives its result 0.
    const Case cases[] = {
        {"rom", hex, {}, ReaderKind::IntelHex, "result 3"},
        {"ROM.a43", "\n" + hex, {}, ReaderKind::IntelHex, "result 3"},
        {"rom.S", srec, {}, ReaderKind::MotorolaSrec, "result 3"},
        {"rom.mhx", srec, {}, ReaderKind::MotorolaSrec, "result 3"},
        {"rom.hex", srec, {}, ReaderKind::IntelHex, "result 6"}, // the name decides
        {"rom.hex", srec, ReaderKind::MotorolaSrec, ReaderKind::MotorolaSrec, "result 3"},
        {"rom.rom", hex, ReaderKind::Binary, ReaderKind::Binary, "result 0"},
        {"rom.rom", "binary", ReaderKind::Binary, ReaderKind::Binary, "result 0"},
        {"rom.bin", hex, ReaderKind::Elf, ReaderKind::Elf, "result 6"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        test::WriteText(path, c.text);
        LoadOptions options;
        options.format = c.format;
        const LoadReport report = Load(path, options);
        EXPECT_EQ(report.reader, c.reader) << c.name;
        // Guards the index into lines below. A failed ASSERT leaves the whole test, so the
        // remaining rows would not run.
        ASSERT_GE(report.lines.size(), 2U) << c.name;
        EXPECT_EQ(report.lines[1], c.result) << c.name;
    }
}

// An unknown extension means the content has to be looked at, and that already needs the file
// open. No reader is chosen, so the memo has neither a result nor a CRC line, and the problem text
// gives the full path and the system's reason.
TEST_F(ImageLoad, FileOfNoKnownNameThatDoesNotOpen) {
    const std::string path = dir.File("gone.rom");
    const LoadReport report = Load(path);
    EXPECT_EQ(report.lines, (Strings{"Filename: gone.rom", "File not Open"}));
    EXPECT_TRUE(report.NotOpened());
    EXPECT_EQ(LoadProblemText(report, path), "cannot open " + path + ": No such file or directory");
}

// The path goes from the front end to the reader as it is: a name outside
// ASCII, or bytes that are no UTF-8 at all (Linux takes any), loads, and the
// record keeps its text for the settings file.
TEST_F(ImageLoad, NameOutsideAsciiLoadsByItsPath) {
    for (const std::string name : {"Grüße-Ωμέγα.hex", "latin1-\xe4.hex"}) {
        const std::string text = dir.File(name);
        test::WriteText(text, ":0400100001020304E2\n:00000001FF\n");
        const LoadReport report = Load(std::filesystem::path(text));
        EXPECT_TRUE(report.Loaded()) << name;
        EXPECT_EQ(report.lines.front(), "Filename: " + ShownName(name));
        EXPECT_EQ(record.FileName, text);
    }
}

// A file the load cannot read says why once, from the one open: a FIFO or a
// folder, whether its name or its content was to show the format.
TEST_F(ImageLoad, FileThatIsNotRegularSaysWhyWithoutBeingRead) {
    const std::string fifo = dir.File("pipe.rom");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string namedFifo = dir.File("pipe.hex");
    ASSERT_EQ(::mkfifo(namedFifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.rom");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo, namedFifo, folder}) {
        const LoadReport report = Load(path);
        EXPECT_TRUE(report.NotOpened()) << path;
        EXPECT_EQ(report.openFailure, "not a regular file") << path;
        EXPECT_EQ(LoadProblemText(report, path), "cannot open " + path + ": not a regular file");
    }
}

// A file that opened and then did not hold what its size said: the kernel's
// files tell size 0 and have content.
TEST_F(ImageLoad, FileThatChangesWhileReadSaysSo) {
    LoadOptions options;
    options.format = ReaderKind::Binary;
    const LoadReport report = Load("/proc/version", options);
    EXPECT_TRUE(report.NotOpened());
    EXPECT_EQ(LoadProblemText(report, "/proc/version"),
              "cannot open /proc/version: it changed while it was read");
}

// The command line's last line says what is wrong with a bad record; the
// memo keeps its own line.
TEST_F(ImageLoad, ProblemTextSaysWhatIsWrong) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem;
    };
    // The rows with a bad type or count carry correct checksums, so the checksum cannot be what
    // refuses them: 07 + F9 is 0x100. In short.hex seven bytes follow the length, where address
    // (2), type (1), data (4) and checksum (1) make eight. Columns count from 1 and include the
    // ':', so after eight good digits the 'G' stands in column 10. The \x01 literal is split
    // because the zeros after it would extend the escape.
    const Case cases[] = {
        {"sum.hex", ":0400100001020304E2\n:0400100001020304E3\n",
         "sum.hex: bad record in line 2: checksum 0xE3, the record's bytes give 0xE2"},
        {"short.hex", ":0400100001020304\n",
         "short.hex: bad record in line 1: length 0x04 asks for 8 bytes after it, the line holds "
         "7"},
        {"digit.hex", ":04001000G0010203E6\n",
         "digit.hex: bad record in line 1: not hexadecimal: 'G' in column 10"},
        {"ctl.hex",
         ":04001000\x01"
         "0010203E6\n",
         "ctl.hex: bad record in line 1: not hexadecimal: byte 0x01 in column 10"},
        {"type.hex", ":00000007F9\n",
         "type.hex: bad record in line 1: record type 07 is not one of 00-05"},
        {"type.s19", "S4030000FC\n",
         "type.s19: bad record in line 1: record type S4 is not one of S0-S3, S5-S9"},
        {"start.s19", "x\n",
         "start.s19: bad record in line 1: not a record: the line does not "
         "start with 'S' and a type digit"},
        {"count.s19", "S107001001020304DE\nS5030002FA\nS9030000FC\n",
         "count.s19: bad record in line 2: count record says 2 data records, 1 was read"},
        {"joined.hex", ":0400100001020304E2\n:00000001FF\n:0400100001020304E2\n",
         "joined.hex: bad record in line 3: data after the end record"},
        {"joined.s19", "S107001001020304DE\nS9030000FC\nS107001001020304DE\n",
         "joined.s19: bad record in line 3: data after the end record"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        test::WriteText(path, c.text);
        const LoadReport report = Load(path);
        EXPECT_EQ(report.outcome, LoadOutcome::BadRecord) << c.name;
        EXPECT_EQ(LoadProblemText(report, path), c.problem);
        // The memo order is file name, result, then the reason, so index 2 is the reason line. It
        // gives just the line number, while LoadProblemText adds what is wrong there.
        EXPECT_EQ(report.lines[2], "Bad record in line " + std::to_string(report.badLine));
    }
}

TEST_F(ImageLoad, ElfFileMemoLines) {
    test::ElfLayout layout;
    // One segment brings four payload bytes to address 0x10, so count and CRC match the HEX and
    // binary tests. The layout is changed in place further down and written to the same path
    // again.
    layout.segments = {{1, test::kElfPayloadAt, 0x10, 4, 4, 0}};
    layout.payload = {1, 2, 3, 4};
    const std::string path = dir.File("rom.elf");
    test::WriteBytes(path, test::MakeElf(layout));
    LoadReport report = Load(path);
    EXPECT_EQ(report.lines,
              (Strings{"Filename: rom.elf", "result 3", "CRC16: 0x0FA1", "Bytes loaded: 4"}));
    EXPECT_TRUE(report.Loaded());
    EXPECT_TRUE(report.complete);

    // An offset of 64 KB lies far behind the end of this small file, so the segment's bytes cannot
    // be there.
    layout.segments[0].offset = 0x10000;
    test::WriteBytes(path, test::MakeElf(layout));
    report = Load(path);
    EXPECT_EQ(report.lines[2], "Bad ELF file: the bytes of segment 0 run past the end of the file");
    EXPECT_EQ(LoadProblemText(report, path),
              "rom.elf: bad ELF file: the bytes of segment 0 run past the end of the file");

    // Without segments the file is still well-formed ELF, so this is NoData with result 0 and not
    // a bad file. The memo puts "No data: " before the reason, and the problem text puts the file
    // name there.
    layout.segments.clear();
    test::WriteBytes(path, test::MakeElf(layout));
    report = Load(path);
    EXPECT_EQ(report.lines[1], "result 0");
    EXPECT_EQ(report.outcome, LoadOutcome::NoData);
    const std::string why =
        "no loadable segment with data (an object file?); link it into an executable first";
    EXPECT_EQ(report.lines[2], "No data: " + why);
    EXPECT_EQ(LoadProblemText(report, path), "rom.elf: " + why);
}

TEST_F(ImageLoad, SwitchEntriesLoadNothing) {
    const std::string path = dir.File("rom.bin");
    test::WriteBytes(path, {1});
    // An entry without an image slot has nowhere to load to, so the run ends after the file name
    // line, although rom.bin exists and has a known extension.
    const LoadReport report = LoadImageFile(path, std::nullopt, {});
    EXPECT_EQ(report.lines, Strings{"Filename: rom.bin"});
    EXPECT_EQ(report.outcome, LoadOutcome::NotRun);
}

TEST_F(ImageLoad, ClearMemoryDecidesWhetherOldBytesStay) {
    const std::string path = dir.File("short.bin");
    test::WriteBytes(path, {0xAA});
    for (const bool clear : {false, true}) {
        // Refilled on each pass, because the load before it has changed the buffer. The one-byte
        // file overwrites the first byte, so the second shows whether the old 0x11 stayed or was
        // erased to 0xFF.
        buffer.assign(kImageSize, 0x11);
        ASSERT_TRUE(Load(path, {5, "0", clear}).Loaded());
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[1], clear ? 0xFF : 0x11);
    }
}

TEST_F(ImageLoad, LongPathsAreKeptWhole) {
    // Two names of about 200 characters bring the path past 400 while each stays below the usual
    // limit of 255 bytes for a single name. FileNameBuf must return the path uncut.
    std::string name(200, 'a');
    const std::string sub = dir.File(name);
    std::filesystem::create_directory(sub);
    const std::string path = sub + "/" + name + ".bin";
    test::WriteBytes(path, {9});
    ASSERT_GT(path.size(), 400U);
    EXPECT_TRUE(Load(path).Loaded());
    EXPECT_EQ(record.FileNameBuf(), path);
}

} // namespace
} // namespace marbek

namespace marbek {
namespace {

// Each reader's result codes mapped to the one outcome, the "result N" line
// that keeps the reader's own number, whether the load is sent, and the
// problem a user is told.
struct OutcomeCase {
    const char* name;
    const char* file; // "" for a file that is not there
    std::string content;
    int epromItemIndex;
    LoadOutcome outcome;
    const char* resultLine; // "" for none
    bool worthSending;
    const char* problemEnd; // how LoadProblemText ends; "" for no problem
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// messages instead of the raw bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
    *out << c.name;
}

// These are positions in the EPROM list, counted from 0, and not the record's EpromType, where the
// 27512 is 6.
constexpr int k2716 = 0;
constexpr int k27512 = 5;

class LoadOutcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(LoadOutcomes, MapEachReaderCode) {
    const OutcomeCase& c = GetParam();
    test::TempDir dir;
    // The name needs the .hex extension even though the file is not made: it selects the HEX
    // reader, which then reports result 4 for the failed open.
    std::string path = dir.File(*c.file != '\0' ? c.file : "absent.hex");
    if (*c.file != '\0') {
        test::WriteText(path, c.content);
    }
    Bytes buffer(kImageSize, kErasedByte);
    sMemory record;
    LoadOptions options;
    options.epromItemIndex = c.epromItemIndex;
    const LoadReport report =
        LoadImageFile(path, ImageSlot{record, ImageSpan(buffer.data(), kImageSize), 1}, options);
    EXPECT_EQ(report.outcome, c.outcome);
    const bool hasResult =
        std::find(report.lines.begin(), report.lines.end(), c.resultLine) != report.lines.end();
    EXPECT_TRUE(*c.resultLine == '\0' || hasResult) << testing::PrintToString(report.lines);
    EXPECT_EQ(report.WorthSending(), c.worthSending);
    const std::string problem = LoadProblemText(report, path);
    EXPECT_TRUE(problem.ends_with(c.problemEnd)) << problem;
    // Every string ends with "", so the check above proves nothing for a row without a problem.
    // This one makes the text empty exactly where the row expects none.
    EXPECT_EQ(problem.empty(), *c.problemEnd == '\0') << problem;
}

// Equal numbers mean different things per reader: 2 is PastEnd for HEX but TooLarge for binary,
// and 0 is NoData for HEX but Good for binary. HexOverCapacity holds two bytes, at 0x0000 and
// 0x1000, yet their span of 4097 bytes exceeds the 2 KB of a 2716; it is still worth sending.
// BinEmpty is Good and still not worth sending. HexPastEnd puts its second byte at 0x10000. The
// row names become part of the test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Readers, LoadOutcomes,
    testing::Values(
        OutcomeCase{"HexGood", "rom.hex", ":0400100001020304E2\n:00000001FF\n", k27512,
                    LoadOutcome::Good, "result 3", true, ""},
        OutcomeCase{"HexNoData", "rom.hex", ":00000001FF\n", k27512, LoadOutcome::NoData,
                    "result 0", false, "rom.hex: no data"},
        OutcomeCase{"HexOverCapacity", "rom.hex", ":0100000055AA\n:01100000559A\n:00000001FF\n",
                    k2716, LoadOutcome::OverCapacity, "result 1", true,
                    "rom.hex: the data's span exceeds the EPROM"},
        OutcomeCase{"HexPastEnd", "rom.hex", ":02FFFF00AABB9B\n:00000001FF\n", k27512,
                    LoadOutcome::PastEnd, "result 2", false,
                    "rom.hex: a record reaches past 0xFFFF; reading stopped there"},
        OutcomeCase{"HexNotOpened", "", "", k27512, LoadOutcome::NotOpened, "result 4", false,
                    ": No such file or directory"},
        OutcomeCase{
            "HexBadRecord", "rom.hex", ":0400100001020304E2\nxyz\n:00000001FF\n", k27512,
            LoadOutcome::BadRecord, "result 6", false,
            "rom.hex: bad record in line 2: not a record: the line does not start with ':'"},
        OutcomeCase{"SrecGood", "rom.s19", "S107001001020304DE\nS9030000FC\n", k27512,
                    LoadOutcome::Good, "result 3", true, ""},
        OutcomeCase{"SrecNoData", "rom.s19", "S9030000FC\n", k27512, LoadOutcome::NoData,
                    "result 0", false, "rom.s19: no data"},
        OutcomeCase{"BinGood", "rom.bin", "1234", k27512, LoadOutcome::Good, "result 0", true, ""},
        OutcomeCase{"BinEmpty", "rom.bin", "", k27512, LoadOutcome::Good, "result 0", false,
                    "rom.bin: no data"},
        OutcomeCase{"BinTooLarge", "rom.bin", std::string(kImageSize + 1, 'x'), k27512,
                    LoadOutcome::TooLarge, "result 2", false, "rom.bin: larger than 64 KB"},
        OutcomeCase{"BinOverCapacity", "rom.bin", std::string(4096, 'x'), k2716,
                    LoadOutcome::OverCapacity, "result 5", true,
                    "rom.bin: offset + size exceeds the EPROM or the 64 KB image"},
        OutcomeCase{"UnknownType", "rom.txt", "1234", k27512, LoadOutcome::NotRun, "", false,
                    "rom.txt: unknown file type: neither its name nor its content shows a "
                    "format; give one with --format ihex|srec|elf|bin"}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek
