// "Open File" and the reload button, through the window.

#include "WindowFixture.h"
#include "app/ImageLoad.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"
#include "support/ElfFiles.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>
#include <ostream>

namespace marbek::test {
namespace {

// One good file opened into one image.
struct OpenCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    // Counts from 0 as the selector does; the image number is entry + 1.
    int entry;
    // Its extension picks the reader, whatever the case of its letters.
    const char* fileName;
    bool hex;           // else a raw binary file
    // Typed as a user would; "$100" is hexadecimal and puts a binary file at 0x100.
    const char* offset; // EditOffset
    std::uint32_t at;   // where the bytes land
    // In this table the hex files expect "result 3" and the binary files "result 0".
    const char* resultLine;
    const char* warning =
        nullptr; // a last memo line: the EPROM type is a 2716 until the settings say otherwise
};

// GoogleTest finds this function by its argument type and prints the case in failure messages
// instead of its raw bytes.
void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name << ' ' << c.fileName;
}

class OpenGoodFile : public WindowTest, public testing::WithParamInterface<OpenCase> {};

// Loads one file into the selected image and then checks memo, file box, image record and dump,
// and that the other image is untouched.
TEST_P(OpenGoodFile, LoadsTheSelectedImageOnly) {
    const OpenCase& c = GetParam();
    const Bytes bytes{0x41, 0x42, 0x00, 0x80, 0x07};
    const std::string path = dir.File(c.fileName);
    if (c.hex) {
        // A record's address field has 16 bits, so a case's address must stay below 0x10000.
        WriteText(path, HexRecord(static_cast<std::uint16_t>(c.at), bytes) + kHexEnd);
    } else {
        WriteBytes(path, bytes);
    }
    Start();
    Click(form->MemoryRadioGroup->Button(c.entry));
    form->EditOffset->setText(QString::fromLatin1(c.offset));
    // The memo is compared whole further down, so this line also proves that opening a file clears
    // it first.
    form->Memo1->setPlainText(QStringLiteral("old line"));
    Open(path);

    const int image = c.entry + 1;
    // Maps 1 to 2 and 2 to 1.
    const int other = 3 - image;
    QStringList expected{QStringLiteral("Filename: ") + QString::fromLatin1(c.fileName),
                         QString::fromLatin1(c.resultLine), CrcLine(bytes),
                         QStringLiteral("Bytes loaded: 5")};
    // Without a warning in the case, the comparison fails if the window adds one.
    if (c.warning != nullptr) {
        expected.append(QString::fromLatin1(c.warning));
    }
    EXPECT_EQ(MemoLines(), expected);
    EXPECT_EQ(form->EditFileName->text().toStdString(), path);
    EXPECT_EQ(Mem(image).FileName, path);
    EXPECT_EQ(Mem(image).ImageNo, static_cast<std::uint32_t>(image));
    EXPECT_EQ(Mem(image).ByteCount, 5U);
    EXPECT_EQ(Byte(image, c.at), 0x41);
    EXPECT_EQ(Byte(image, c.at + 4), 0x07);
    EXPECT_EQ(Byte(other, c.at), 0xFF);
    // 0 is the state of an image that no load has touched.
    EXPECT_EQ(Mem(other).ImageNo, 0U);
    EXPECT_TRUE(Mem(other).FileName.empty());
    // The dump shows the loaded image at once.
    const int row = static_cast<int>(c.at / 16) + 1;
    // A byte takes three characters, so five take 15. The column holds only the row's first eight
    // bytes, which means that a case's address may end in 3 at most.
    EXPECT_EQ(form->StringGrid1->Cell(1, row).mid(static_cast<int>(c.at % 16) * 3, 15),
              QStringLiteral("41 42 00 80 07 "));
    EXPECT_TRUE(errors.empty());
}

// Only the first case expects the warning: its five bytes end at 0x1230 + 4 = 0x1234, above
// 0x07FF, while the others stay below that limit.
INSTANTIATE_TEST_SUITE_P(
    Window, OpenGoodFile,
    testing::Values(
        OpenCase{"HexIntoImage1", 0, "rom.hex", true, "0", 0x1230, "result 3",
                 "Warning: data at 0x1230-0x1234 lies above the 2716's last address 0x07FF "
                 "(Base address 0x1000 maps it to the EPROM)"},
        OpenCase{"HexIntoImage2", 1, "rom.hex", true, "0", 0x0100, "result 3"},
        OpenCase{"UpperCaseHex", 0, "ROM.HEX", true, "0", 0, "result 3"},
        OpenCase{"MixedCaseIhx", 1, "rom.Ihx", true, "0", 0x20, "result 3"},
        OpenCase{"BinaryIntoImage1", 0, "rom.bin", false, "0", 0, "result 0"},
        OpenCase{"BinaryAtOffsetIntoImage2", 1, "rom.BIN", false, "$100", 0x100, "result 0"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The dialog offers S-record files under a filter of their own, and every
// pattern of every filter names a file that a reader takes: "All supported
// files" first (and chosen) with every one of them, "All files" last.
TEST_F(WindowTest, SrecFileThroughTheDialogsFourthFilter) {
    Start();
    const QStringList filters = form->OpenHexFileDialog().nameFilters();
    ASSERT_EQ(filters.size(), 7);
    EXPECT_EQ(filters[4], QStringLiteral("S-Record (*.s19 *.s28 *.s37 *.srec *.mot)"));
    EXPECT_EQ(filters[5], QStringLiteral("ELF (*.elf *.out *.axf)"));
    EXPECT_EQ(filters[6], QStringLiteral("All files (*)"));
    EXPECT_EQ(form->OpenHexFileDialog().selectedNameFilter(), filters[0]);
    const ReaderKind readers[] = {ReaderKind::None,         ReaderKind::Binary,
                                  ReaderKind::IntelHex,     ReaderKind::IntelHex,
                                  ReaderKind::MotorolaSrec, ReaderKind::Elf};
    QStringList everyPattern;
    for (int i = 1; i < 6; ++i) {
        const QString patterns = filters[i].section(QLatin1Char('('), 1).chopped(1);
        for (const QString& pattern : patterns.split(QLatin1Char(' '))) {
            EXPECT_EQ(ReaderForPath((QStringLiteral("rom") + pattern.mid(1)).toStdString()),
                      readers[i])
                << filters[i].toStdString() << ' ' << pattern.toStdString();
            everyPattern << pattern;
        }
    }
    QStringList allSupported =
        filters[0].section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(' '));
    allSupported.sort();
    everyPattern.sort();
    EXPECT_EQ(allSupported, everyPattern);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("All supported files (")));

    const std::string path = dir.File("rom.s19");
    WriteText(path, "S00600004844521B\nS10812304142008007AB\nS9030000FC\n");
    Click(form->MemoryRadioGroup->Button(1));
    Open(path);
    const Bytes bytes{0x41, 0x42, 0x00, 0x80, 0x07};
    EXPECT_EQ(MemoLines(),
              QStringList({QStringLiteral("Filename: rom.s19"), QStringLiteral("result 3"),
                           CrcLine(bytes), QStringLiteral("Bytes loaded: 5"),
                           QStringLiteral("Warning: data at 0x1230-0x1234 lies above the 2716's "
                                          "last address 0x07FF (Base address 0x1000 maps "
                                          "it to the EPROM)")}));
    EXPECT_EQ(Mem(2).FileName, path);
    EXPECT_EQ(Mem(2).StartAddress, 0x1230U);
    EXPECT_EQ(Byte(2, 0x1234), 0x07);
    EXPECT_EQ(Byte(1, 0x1230), 0xFF);
    EXPECT_EQ(form->StringGrid1->Cell(1, 0x1230 / 16 + 1).left(15),
              QStringLiteral("41 42 00 80 07 "));
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, MissingFileIsAnErrorBeforeAnythingChanges) {
    Start();
    form->Memo1->setPlainText(QStringLiteral("old line"));
    Open(dir.File("gone.hex"));
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("File does not exist.")});
    // The memo is emptied even though the open fails; the file box and the image keep their state.
    EXPECT_TRUE(MemoLines().isEmpty());
    EXPECT_TRUE(form->EditFileName->text().isEmpty());
    EXPECT_TRUE(Mem(1).FileName.empty());
    EXPECT_EQ(Mem(1).ImageNo, 0U);
}

TEST_F(WindowTest, CancelledDialogOnlyClearsTheMemo) {
    Start();
    form->Memo1->setPlainText(QStringLiteral("old line"));
    // An empty path stands for a dialog closed without a choice.
    Open("");
    EXPECT_TRUE(MemoLines().isEmpty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(form->EditFileName->text().isEmpty());
}

// A file of no known name whose content is no record file either.
TEST_F(WindowTest, TextFileLoadsNothingButTakesTheImageNumber) {
    const std::string path = dir.File("rom.txt");
    // The leading "; " keeps the text from starting with a record mark, so the valid record behind
    // it must not make this a hex file.
    WriteText(path, "; " + HexRecord(0, {1, 2}) + kHexEnd);
    Start();
    Open(path);
    EXPECT_EQ(MemoLines(),
              QStringList({QStringLiteral("Filename: rom.txt"),
                           QStringLiteral("Unknown file type: not Intel HEX, S-records or ELF")}));
    EXPECT_EQ(form->EditFileName->text().toStdString(), path);
    EXPECT_TRUE(Mem(1).FileName.empty());
    // The number is taken although nothing was loaded, so ImageNo alone does not show that an
    // image holds a file.
    EXPECT_EQ(Mem(1).ImageNo, 1U);
    EXPECT_EQ(Byte(1, 0), 0xFF);
}

TEST_F(WindowTest, SwitchEntryLoadsNothing) {
    const std::string path = dir.File("rom.hex");
    WriteText(path, HexRecord(0, {1, 2}) + kHexEnd);
    Start();
    // Entries 0 and 1 are the images; entry 2 is the first one without an image behind it.
    Click(form->MemoryRadioGroup->Button(2));
    chosen = QString::fromStdString(path);
    form->FileOpenButtonClick(); // the button is disabled for a switch entry; the handler still
                                 // runs
    EXPECT_EQ(MemoLines(), QStringList({QStringLiteral("Filename: rom.hex")}));
    EXPECT_EQ(Byte(1, 0), 0xFF);
    // Unlike a file of unknown type, a switch entry does not even set the image number.
    EXPECT_EQ(Mem(1).ImageNo, 0U);
}

// A short file over a longer image: the clear-memory box decides what is
// left of the old one.
struct ClearCase {
    const char* name;
    bool clear;
    // Expected wherever the long file had data and the short one has none: 0xFF if the image was
    // erased first, 0x55 if the old bytes stay.
    std::uint8_t byteAfterShortFile;
};

void PrintTo(const ClearCase& c, std::ostream* out) {
    *out << c.name;
}

class ClearMemory : public WindowTest, public testing::WithParamInterface<ClearCase> {};

// Loads 32 bytes of 0x55 and then two other bytes over them, so addresses 2 to 31 show whether the
// image was erased in between.
TEST_P(ClearMemory, DecidesWhatStaysOfTheOldImage) {
    const std::string longFile = dir.File("long.hex");
    const std::string shortFile = dir.File("short.hex");
    WriteText(longFile, HexRecord(0, Bytes(32, 0x55)) + kHexEnd);
    WriteText(shortFile, HexRecord(0, {0x01, 0x02}) + kHexEnd);
    Start();
    Open(longFile);
    // Set between the two opens, so that it is the second load that has to obey it.
    form->CheckBoxClearMemory->setChecked(GetParam().clear);
    Open(shortFile);
    EXPECT_EQ(Byte(1, 0), 0x01);
    // Addresses 2 and 31 are the first and the last that the short file does not cover.
    EXPECT_EQ(Byte(1, 2), GetParam().byteAfterShortFile);
    EXPECT_EQ(Byte(1, 31), GetParam().byteAfterShortFile);
    // The dump shows both, too.
    EXPECT_EQ(
        form->StringGrid1->Cell(1, 1).mid(6, 2),
        QStringLiteral("%1").arg(GetParam().byteAfterShortFile, 2, 16, QLatin1Char('0')).toUpper());
}

INSTANTIATE_TEST_SUITE_P(Window, ClearMemory,
                         testing::Values(ClearCase{"Ticked", true, 0xFF},
                                         ClearCase{"NotTicked", false, 0x55}),
                         [](const testing::TestParamInfo<ClearCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WindowTest, ReloadReadsTheFileAgain) {
    const std::string path = dir.File("rom.hex");
    WriteText(path, HexRecord(0, {0x01}) + kHexEnd);
    Start();
    Open(path);
    // The reload button follows the selector, not the open command.
    EXPECT_FALSE(form->ButtonReloadFile->isEnabled());
    // Going to the other image and back makes the selector update the button.
    Click(form->MemoryRadioGroup->Button(1));
    Click(form->MemoryRadioGroup->Button(0));
    ASSERT_TRUE(form->ButtonReloadFile->isEnabled());

    WriteText(path, HexRecord(0, {0x02, 0x03}) + kHexEnd);
    // A decoy: reload must use the file name stored with the image and leave the text in the box
    // alone.
    form->EditFileName->setText(QStringLiteral("typed, not used"));
    Click(form->ButtonReloadFile);
    EXPECT_EQ(MemoLines(), QStringList({"Filename: rom.hex", "result 3", CrcLine({0x02, 0x03}),
                                        "Bytes loaded: 2"}));
    EXPECT_EQ(Byte(1, 1), 0x03);
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(6), QStringLiteral("02 03 "));
    EXPECT_EQ(form->EditFileName->text(), QStringLiteral("typed, not used"));
}

TEST_F(WindowTest, ReloadIntoImage2FromABinaryFile) {
    const std::string path = dir.File("two.bin");
    WriteBytes(path, {0xAA, 0xBB});
    // Box counts from 0 and the section names from 1, so both lines mean image 2. The stored file
    // name makes a reload possible without opening anything first.
    WriteSettings("[System]\nBox=1\n[Memory2]\nMem2Filename=" + path + "\n");
    Start();
    Click(form->ButtonReloadFile);
    // value() gives an empty string when the memo has too few lines, so the check fails cleanly
    // instead of reading past the end.
    EXPECT_EQ(MemoLines().value(1), QStringLiteral("result 0"));
    EXPECT_EQ(Byte(2, 1), 0xBB);
    EXPECT_EQ(Byte(1, 1), 0xFF);
    EXPECT_EQ(Mem(2).ImageNo, 2U);
}

TEST_F(WindowTest, ReloadOfAVanishedHexFile) {
    const std::string path = dir.File("rom.hex");
    WriteText(path, HexRecord(0, {0x01, 0x02, 0x03}) + kHexEnd);
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1Filename=" + path + "\n");
    Start();
    // The first reload succeeds and loads three bytes, which sets up the state that the failing
    // one meets.
    Click(form->ButtonReloadFile);
    std::filesystem::remove(path);
    Click(form->ButtonReloadFile);
    // The vanished file cannot supply a count, so the 3 is left from the first reload, while the
    // checksum line already shows zero.
    EXPECT_EQ(MemoLines(), QStringList({"Filename: rom.hex", "result 4", "File not Open",
                                        "CRC16: 0x0000", "Bytes loaded: 3"}));
    // Erased before the reader failed: the dump says so.
    EXPECT_EQ(Byte(1, 0), 0xFF);
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(3), QStringLiteral("FF "));
}

TEST_F(WindowTest, ReloadWithoutAFileOnlyClearsTheMemo) {
    Start();
    form->Memo1->setPlainText(QStringLiteral("old line"));
    // Calls the handler directly, so the test does not depend on whether the button is enabled.
    form->ButtonReloadFileClick();
    EXPECT_TRUE(MemoLines().isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, BadRecordNamesItsLine) {
    const std::string path = dir.File("bad.hex");
    WriteText(path, HexRecord(0, {0x01}) + ":0400000001\n" + kHexEnd);
    Start();
    Open(path);
    EXPECT_EQ(MemoLines().value(1), QStringLiteral("result 6"));
    EXPECT_TRUE(MemoLines().contains(QStringLiteral("Bad record in line 2")));
}

TEST_F(WindowTest, OffsetThatIsNoNumberStopsTheBinaryLoad) {
    const std::string path = dir.File("rom.bin");
    WriteBytes(path, {0x01});
    Start();
    // Neither a decimal nor a hexadecimal number. The offset matters here because the file is
    // binary.
    form->EditOffset->setText(QStringLiteral("zz"));
    Open(path);
    EXPECT_EQ(errors,
              std::vector<QString>{QString::fromUtf8("'zz' ist kein gültiger Integerwert")});
    EXPECT_EQ(MemoLines(), QStringList({QStringLiteral("Filename: rom.bin")}));
    // The load stops before the image number is taken, so the image looks as if no file had been
    // opened.
    EXPECT_EQ(Mem(1).ImageNo, 0U);
    EXPECT_EQ(Byte(1, 0), 0xFF);
}

// A file of no known extension is read by its content, as the command line
// reads it; one that is no known format says so in the memo.
TEST_F(WindowTest, FilesOfAnyNameAreReadByTheirContent) {
    const Bytes bytes{0x41, 0x42, 0x00, 0x80, 0x07};
    const std::string hex = dir.File("ROM");
    // Neither the missing extension nor the empty first line may keep the records from being
    // recognised.
    WriteText(hex, "\n" + HexRecord(0x0100, bytes) + kHexEnd);
    const std::string srec = dir.File("rom.a43");
    WriteText(srec, "S10812304142008007AB\nS9030000FC\n");
    const std::string text = dir.File("notes.rom");
    WriteText(text, "hello\n");
    Start();

    Open(hex);
    EXPECT_EQ(MemoLines(), QStringList({QStringLiteral("Filename: ROM"), QStringLiteral("result 3"),
                                        CrcLine(bytes), QStringLiteral("Bytes loaded: 5")}));
    EXPECT_EQ(Byte(1, 0x0100), 0x41);
    Open(srec);
    EXPECT_EQ(MemoLines().at(1), QStringLiteral("result 3"));
    // The start moves from the hex file's 0x0100 to the address in the S-record, which shows that
    // the second file replaced the first.
    EXPECT_EQ(Mem(1).StartAddress, 0x1230U);

    Open(text);
    EXPECT_EQ(MemoLines(),
              QStringList({QStringLiteral("Filename: notes.rom"),
                           QStringLiteral("Unknown file type: not Intel HEX, S-records or ELF")}));
    EXPECT_EQ(Mem(1).FileName, srec); // the image keeps what it had
    EXPECT_EQ(Byte(1, 0x1230), 0x41);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, ElfFileLoadsItsSegments) {
    ElfLayout layout;
    // The load must follow 0x0200 as the start address and 5 as the number of bytes; neither 0x40
    // nor 0x8000 may show in the memo or the image record.
    layout.segments = {{1, kElfPayloadAt, 0x0200, 5, 0x40, 0x8000}};
    layout.payload = {0x41, 0x42, 0x00, 0x80, 0x07};
    // Without an extension, the file can only be recognised by its content.
    const std::string path = dir.File("firmware");
    WriteBytes(path, MakeElf(layout));
    Start();
    Open(path);
    EXPECT_EQ(MemoLines(),
              QStringList({QStringLiteral("Filename: firmware"), QStringLiteral("result 3"),
                           CrcLine(layout.payload), QStringLiteral("Bytes loaded: 5")}));
    EXPECT_EQ(Mem(1).StartAddress, 0x0200U);
    // 0x0200 / 16 + 1 = 33 is the dump row where the segment begins.
    EXPECT_EQ(form->StringGrid1->Cell(1, 0x0200 / 16 + 1).left(15),
              QStringLiteral("41 42 00 80 07 "));
}

} // namespace
} // namespace marbek::test
