// The option panel's "Base address": per image, kept in the settings file,
// applied to record files as the command line's --base is.
#include "WindowFixture.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "gui/EmuProgWinallg.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

// Image 1 a 2764 at 0xE000, image 2 a 2764 without a base.
constexpr const char* kSettings = "[System]\nBox=0\n"
                                  "[Memory1]\nMem1EpromType=3\nMem1BaseAddress=0xE000\n"
                                  "[Memory2]\nMem2EpromType=3\n";

// Both pieces of the sample ROM lie in the top 0x2000 addresses, so base 0xE000 takes in both and
// base 0xF000 only the upper one; the tests below rest on that difference.
class BaseAddressField : public WindowTest {
  protected:
    // 16 bytes at 0xE000 and 16 at 0xFFF0, as a 6502's ROM file has them.
    std::string TopOfMemoryFile() {
        const std::string path = dir.File("rom.hex");
        WriteText(path, HexRecord(0xE000, Counting(16)) + HexRecord(0xFFF0, Counting(16, 0x80)) +
                            kHexEnd);
        return path;
    }
    // Byte i is first + i, wrapped at 0xFF by the cast. With first = 0x80, 16 bytes run from 0x80
    // to 0x8F, so a byte read back tells which record it came from and its place in it.
    static Bytes Counting(std::size_t count, std::uint8_t first = 0) {
        Bytes bytes(count);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<std::uint8_t>(first + i);
        }
        return bytes;
    }
};

TEST_F(BaseAddressField, ShownPerImageAndKeptInTheSettings) {
    WriteSettings(kSettings);
    Start();
    EXPECT_EQ(form->EditBaseAddress->text(), QStringLiteral("0xE000"));
    // Buttons count from 0 and images from 1: Button(1) selects image 2, which has no base and
    // shows an empty field.
    Click(form->MemoryRadioGroup->Button(1));
    EXPECT_EQ(form->EditBaseAddress->text(), QString());
    // An edit reaches the selected image at once, with no need to leave the field.
    form->EditBaseAddress->setText(QStringLiteral("$C000"));
    EXPECT_EQ(Mem(2).BaseAddress, 0xC000U);
    Click(form->MemoryRadioGroup->Button(0));
    EXPECT_EQ(form->EditBaseAddress->text(), QStringLiteral("0xE000"));
    form->EditBaseAddress->setText(QStringLiteral("0"));
    EXPECT_EQ(Mem(1).BaseAddress, std::nullopt) << "0 is no base";
    // The settings file is written when the window closes, so its text is read only after this.
    ASSERT_TRUE(Close());
    const std::string text = SettingsText();
    // A missing base is stored as 0x0000, and the typed $C000 comes back in the 0x form: the file
    // keeps the value, not the text.
    EXPECT_NE(text.find("Mem1BaseAddress=0x0000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Mem2BaseAddress=0xC000\n"), std::string::npos) << text;
}

TEST_F(BaseAddressField, RecordFileLoadsAtTheEpromsAddresses) {
    WriteSettings(kSettings);
    Start();
    Open(TopOfMemoryFile());
    // The EPROM's view: 0x00-0x0F at 0x0000, 0x80-0x8F at 0x1FF0, gaps erased.
    Bytes eprom(0x2000, kErasedByte);
    const Bytes low = Counting(16);
    const Bytes top = Counting(16, 0x80);
    std::copy(low.begin(), low.end(), eprom.begin());
    // 0xFFF0 - 0xE000 = 0x1FF0, which is 16 bytes before the end of the 0x2000.
    std::copy(top.begin(), top.end(), eprom.end() - 16);
    // The CRC runs over the whole EPROM, so a misplaced record or a gap filled with another value
    // changes it.
    const QString crc = QString::fromStdString("CRC16: " + HexText(Crc16Of(eprom), 4));
    EXPECT_EQ(MemoLines().mid(1, 3),
              (QStringList{QStringLiteral("result 3"), crc, QStringLiteral("Bytes loaded: 8192")}))
        << MemoLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Mem(1).StartAddress, 0U);
    EXPECT_EQ(Byte(1, 0x0001), 0x01);
    EXPECT_EQ(Byte(1, 0x1FFF), 0x8F);
    // The data is moved, not copied: a record also left at the file's own address would read 0x00
    // here.
    EXPECT_EQ(Byte(1, 0xE000), 0xFF);
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(5), QStringLiteral("00 01"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(BaseAddressField, WarningAndRefusalNameTheField) {
    WriteSettings(kSettings);
    Start();
    const std::string path = TopOfMemoryFile();
    Click(form->MemoryRadioGroup->Button(1)); // no base
    Open(path);
    // The range named runs from the first record's start to the second's end, the gap between them
    // included.
    EXPECT_EQ(MemoLines().last(),
              QStringLiteral("Warning: data at 0xE000-0xFFFF lies above the 2764's last address "
                             "0x1FFF (Base address 0xE000 maps it to the EPROM)"));

    // A 2764 at 0xF000 ends at 0xF000 + 0x1FFF = 0x10FFF. The record at 0xFFF0 fits, so the
    // refusal names only the one at 0xE000.
    form->EditBaseAddress->setText(QStringLiteral("0xF000"));
    Open(path);
    EXPECT_EQ(MemoLines().at(1), QStringLiteral("result 7"));
    EXPECT_EQ(MemoLines().last(), QStringLiteral("Data at 0xE000-0xE00F lies outside the 2764 at "
                                                 "base 0xF000 (0xF000-0x10FFF)"));
}

// The memo warns of a file cut short as the command line does, and data past
// 0xFFFF names the field's base that maps it to the EPROM.
TEST_F(BaseAddressField, CutFileAndDataPastTheImageInTheMemo) {
    WriteSettings(kSettings);
    Start();
    Click(form->MemoryRadioGroup->Button(1)); // no base
    const std::string cut = dir.File("cut.hex");
    WriteText(cut, HexRecord(0x0000, Counting(16)));
    Open(cut);
    EXPECT_EQ(MemoLines().at(1), QStringLiteral("result 3"));
    EXPECT_EQ(MemoLines().last(),
              QStringLiteral("Warning: cut.hex has no end record: it may be cut short"));

    const std::string high = dir.File("high.hex");
    WriteText(high, ":0200000400FCFE\n" + HexRecord(0x0000, Counting(16)) + kHexEnd);
    Open(high);
    EXPECT_EQ(MemoLines().at(1), QStringLiteral("result 2"));
    EXPECT_EQ(MemoLines().last(), QStringLiteral("Data at 0xFC0000-0xFC000F reaches past 0xFFFF "
                                                 "(Base address 0xFC0000 maps it to the EPROM)"));
}

TEST_F(BaseAddressField, TextThatIsNoAddressIsRefusedForRecordFiles) {
    WriteSettings(kSettings);
    Start();
    form->EditBaseAddress->setText(QStringLiteral("E000"));
    EXPECT_EQ(Mem(1).BaseAddress, 0xE000U) << "the stored base stays";
    // The stored base would fit this file, yet the load stops: the text in the field counts, not
    // the last good value.
    Open(TopOfMemoryFile());
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], QStringLiteral("Base address 'E000' is not an address (57344, 0xE000 or "
                                        "$E000)"));
    EXPECT_EQ(Mem(1).ByteCount, 0U) << "nothing loaded";

    // A binary file has no addresses: the field does not concern it.
    const std::string bin = dir.File("rom.bin");
    WriteBytes(bin, Counting(4));
    Open(bin);
    // The field still holds the bad text, and the count stays at the one error from before.
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_EQ(Mem(1).ByteCount, 4U);
}

// Types text into the base field as a user does, over what it held.
void TypeBase(gui::TForm1& form, const QString& text) {
    form.EditBaseAddress->setFocus();
    QTest::keyClick(form.EditBaseAddress, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.EditBaseAddress, text);
}

bool IsRed(const QLineEdit& field) {
    return field.styleSheet().contains(QStringLiteral("red"));
}

// Checked as typed: red, with the reason in the tool tip; the record keeps
// the base it had, not the part typed before the mistake.
TEST_F(BaseAddressField, TextThatIsNoAddressTurnsRedAndKeepsTheRecordsBase) {
    WriteSettings(kSettings);
    Start();
    const struct {
        const char* typed;
        const char* why;
    } cases[] = {
        {"0xC0OO", "'O' is no hexadecimal digit"},
        {"E000", "hexadecimal digits need 0x or $ before them"},
        {"0x", "no digits"},
        {"57344 ", "' ' is no decimal digit"},
        {"4294967296", "larger than 0xFFFFFFFF"},
    };
    for (const auto& c : cases) {
        TypeBase(*form, QString::fromLatin1(c.typed));
        EXPECT_TRUE(IsRed(*form->EditBaseAddress)) << c.typed;
        EXPECT_EQ(form->EditBaseAddress->toolTip(),
                  QStringLiteral("Base address '%1' is not an address (57344, 0xE000 or $E000): %2")
                      .arg(QString::fromLatin1(c.typed), QString::fromLatin1(c.why)));
        QTest::keyClick(form->EditBaseAddress, Qt::Key_Return);
        EXPECT_EQ(Mem(1).BaseAddress, 0xE000U) << c.typed;
    }
    TypeBase(*form, QStringLiteral("$C000"));
    EXPECT_FALSE(IsRed(*form->EditBaseAddress));
    EXPECT_EQ(form->EditBaseAddress->toolTip(), QString::fromLatin1(gui::TForm1::kBaseAddressHint));
    QTest::keyClick(form->EditBaseAddress, Qt::Key_Return);
    EXPECT_EQ(Mem(1).BaseAddress, 0xC000U);

    // Left red for another entry: the record's own base comes back.
    TypeBase(*form, QStringLiteral("0xC0OO"));
    Click(form->MemoryRadioGroup->Button(1));
    Click(form->MemoryRadioGroup->Button(0));
    EXPECT_EQ(form->EditBaseAddress->text(), QStringLiteral("0xC000"));
    EXPECT_FALSE(IsRed(*form->EditBaseAddress));
    ASSERT_TRUE(Close());
    EXPECT_NE(SettingsText().find("Mem1BaseAddress=0xC000\n"), std::string::npos) << SettingsText();
}

// Whichever way the reader is chosen, by name, by content or by the
// "0xC0OO" that once loaded a file read by its content at base 0x00C0.
TEST_F(BaseAddressField, NoReaderOfRecordsTakesThePartBeforeTheMistake) {
    WriteSettings(kSettings);
    Start();
    const std::string text =
        HexRecord(0xE000, Counting(16)) + HexRecord(0xFFF0, Counting(16, 0x80)) + kHexEnd;
    for (const char* name : {"rom.hex", "rom", "rom.dat"}) {
        WriteText(dir.File(name), text);
        TypeBase(*form, QStringLiteral("0xC0OO"));
        errors.clear();
        Open(dir.File(name));
        ASSERT_EQ(errors.size(), 1U) << name;
        EXPECT_EQ(errors[0], QStringLiteral("Base address '0xC0OO' is not an address (57344, "
                                            "0xE000 or $E000)"));
        EXPECT_EQ(Mem(1).ByteCount, 0U) << name;
        EXPECT_EQ(Mem(1).BaseAddress, 0xE000U) << name;
        EXPECT_EQ(Byte(1, 0x2000), 0xFF) << name << ": loaded at 0x00C0";
        EXPECT_EQ(form->StatusLine->text(), errors[0]);
    }
}

TEST_F(BaseAddressField, SendRefusesWhileTheFieldIsRed) {
    WriteSettings(kSettings);
    Start();
    Open(TopOfMemoryFile());
    TypeBase(*form, QStringLiteral("E000"));
    errors.clear();
    Click(form->SendButton);
    EXPECT_FALSE(form->DialogueRunning());
    EXPECT_EQ(ports->portsMade.load(), 0) << "sent while the base field is red";
    const QString refusal =
        QStringLiteral("Base address 'E000' is not an address (57344, 0xE000 or $E000)");
    EXPECT_EQ(errors, std::vector<QString>{refusal});
    EXPECT_EQ(form->StatusLine->text(), refusal);
}

// A base typed after Open reloads the file at once (Return, or the focus
// leaving the field), and a send in between reloads it first: the image
// sent is the one the field describes, never the one loaded before.
TEST_F(BaseAddressField, ABaseTypedAfterOpenReloadsTheRecordFile) {
    WriteSettings("[Memory1]\nMem1EpromType=3\n");
    Start();
    Open(TopOfMemoryFile());
    EXPECT_EQ(Byte(1, 0xE001), 0x01) << "loaded without a base";
    TypeBase(*form, QStringLiteral("0xE000"));
    EXPECT_EQ(Byte(1, 0xE001), 0x01) << "reloaded while still typing";
    QTest::keyClick(form->EditBaseAddress, Qt::Key_Return);
    EXPECT_EQ(MemoLines().mid(0, 2),
              (QStringList{QStringLiteral("Filename: rom.hex"), QStringLiteral("result 3")}))
        << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Byte(1, 0x0001), 0x01);
    EXPECT_EQ(Byte(1, 0xE001), 0xFF) << "cleared before the reload";
    EXPECT_EQ(Mem(1).BaseAddress, 0xE000U);

    // Typed and sent at once (Ctrl+Return keeps the focus in the field).
    TypeBase(*form, QStringLiteral("0"));
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(Mem(1).BaseAddress, std::nullopt);
    EXPECT_EQ(Byte(1, 0xE001), 0x01) << "reloaded without the base before the send";
    EXPECT_EQ(ports->box.Sram()[0xE001], 0x01);
}

// So is a change of the EPROM type: the dump, the map and the send follow it.
TEST_F(BaseAddressField, AnotherEpromTypeReloadsTheRecordFile) {
    WriteSettings("[Memory1]\nMem1EpromType=1\nMem1BaseAddress=0xE000\n");
    Start();
    Open(TopOfMemoryFile());
    EXPECT_EQ(MemoLines().at(1), QStringLiteral("result 7")) << "0xFFF0 is outside a 2716";
    PickEprom(2); // 2764
    EXPECT_EQ(MemoLines().at(1), QStringLiteral("result 3"))
        << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Mem(1).ByteCount, 0x2000U);
    EXPECT_EQ(Byte(1, 0x1FFF), 0x8F);
    EXPECT_TRUE(form->StatusLine->text().startsWith(QStringLiteral("rom.hex: 8192 bytes loaded")))
        << form->StatusLine->text().toStdString();
}

// The offset belongs to the next load of a binary file: the status line
// says so, and a send sends the image as it was loaded.
TEST_F(BaseAddressField, ATypedOffsetAppliesAtTheNextLoad) {
    WriteSettings(kSettings);
    Start();
    const std::string bin = dir.File("rom.bin");
    WriteBytes(bin, Counting(16, 0x40));
    Open(bin);
    form->EditOffset->setText(QStringLiteral("0x1000"));
    EXPECT_EQ(form->StatusLine->text(),
              QStringLiteral("Offset 0x1000 applies at the next load: F5"));
    form->EditOffset->setText(QStringLiteral("0"));
    EXPECT_EQ(form->StatusLine->text(), QString()) << "back to the loaded offset";
    form->EditOffset->setText(QStringLiteral("4096"));
    EXPECT_EQ(form->StatusLine->text(),
              QStringLiteral("Offset 0x1000 applies at the next load: F5"));
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->box.Sram()[0], 0x40) << "the loaded image is sent";
    EXPECT_EQ(ports->box.Sram()[0x1000], 0xFF);

    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(Byte(1, 0x1000), 0x40);
    EXPECT_EQ(Mem(1).StartAddress, 0x1000U);
    form->EditOffset->setText(QStringLiteral("0x1000"));
    EXPECT_TRUE(form->StatusLine->text().startsWith(QStringLiteral("rom.bin: 16 bytes loaded")))
        << form->StatusLine->text().toStdString();
}

// A stored base the window cannot read is said at start, not dropped unseen.
TEST_F(BaseAddressField, AStoredBaseThatIsNoAddressIsNamedAtStart) {
    WriteSettings("[Memory1]\nMem1BaseAddress=E000\n[Memory2]\nMem2BaseAddress=0x2000\n");
    Start();
    EXPECT_EQ(MemoLines(), QStringList{QStringLiteral(
                               "Mem1BaseAddress=E000 in marbek.INI is no address: no base")});
    EXPECT_EQ(Mem(1).BaseAddress, std::nullopt);
    EXPECT_EQ(Mem(2).BaseAddress, 0x2000U);
}

} // namespace
} // namespace marbek::test
