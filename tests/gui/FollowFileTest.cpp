// The window follows the files loaded into its images: a real file,
// rewritten beside the window, is reloaded once it has settled and is whole,
// and sent when its image's "Send on change" is ticked, never while another
// transfer runs.

#include "WindowFixture.h"
#include "core/Crc16.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <fstream>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

class FollowFile : public WindowTest {
  protected:
    // The window with image 1 opened from demo.hex holding bytes at 0.
    void StartWith(const Bytes& bytes) {
        WriteText(rom, HexRecord(0, bytes) + kHexEnd);
        Start();
        Open(rom);
        form->Memo1->clear();
    }

    // Processes events until the memo holds line; false after 5 s.
    [[nodiscard]] bool WaitForLine(const QString& line) const {
        return QTest::qWaitFor([&] { return MemoLines().contains(line); }, 5000);
    }

    // A byte of the box's SRAM (half 1 from 0); read once no dialogue runs.
    std::uint8_t SramByte(std::size_t at) const { return ports->box.Sram()[at]; }

    const QString reloaded = QStringLiteral("demo.hex changed on disk: reloaded");
    std::string rom = dir.File("demo.hex");
};

TEST_F(FollowFile, AChangedFileIsReloadedAsTheReloadButtonWould) {
    StartWith({0x01, 0x02});
    WriteText(rom, HexRecord(0, {0x03, 0x04, 0x05}) + kHexEnd);
    ASSERT_TRUE(WaitForLine(reloaded)) << MemoLines().join('\n').toStdString();
    EXPECT_EQ(MemoLines(), QStringList({"Filename: demo.hex", "result 3",
                                        CrcLine({0x03, 0x04, 0x05}), "Bytes loaded: 3", reloaded}));
    EXPECT_EQ(Byte(1, 2), 0x05);
    EXPECT_EQ(Mem(1).Crc16, Crc16Of(Bytes{0x03, 0x04, 0x05}));
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(9), QStringLiteral("03 04 05 "));
    EXPECT_EQ(ports->portsMade.load(), 0) << "sent without \"Send on change\"";
}

// The file of the image that is not shown goes into its own image; the dump
// keeps showing the selected one.
TEST_F(FollowFile, TheOtherImagesFileIsReloadedIntoItsImage) {
    const std::string other = dir.File("other.bin");
    WriteBytes(other, {0x11, 0x22});
    StartWith({0x01, 0x02});
    Click(form->MemoryRadioGroup->Button(1));
    Open(other);
    Click(form->MemoryRadioGroup->Button(0));
    form->Memo1->clear();

    WriteBytes(other, {0x33, 0x44});
    ASSERT_TRUE(WaitForLine(QStringLiteral("other.bin changed on disk: reloaded")));
    EXPECT_EQ(Byte(2, 0), 0x33);
    EXPECT_EQ(Byte(1, 0), 0x01);
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(6), QStringLiteral("01 02 "));
}

// A file caught without its end record (a writer that pauses) is not
// reloaded, and the memo says so once; the rest of it reloads it.
TEST_F(FollowFile, AFileWithoutItsEndRecordIsNotReloadedYet) {
    StartWith({0x01, 0x02});
    const QString notYet = QStringLiteral("demo.hex has no end record yet: not reloaded");
    WriteText(rom, HexRecord(0, {0x0A, 0x0B}));
    ASSERT_TRUE(WaitForLine(notYet));
    QTest::qWait(800); // more than the settle time: nothing more may be said
    EXPECT_EQ(MemoLines(), QStringList{notYet});
    EXPECT_EQ(Byte(1, 0), 0x01) << "the image must stay as it was";

    std::ofstream(rom, std::ios::app) << kHexEnd;
    ASSERT_TRUE(WaitForLine(reloaded));
    EXPECT_EQ(Byte(1, 0), 0x0A);
    EXPECT_EQ(MemoLines().count(notYet), 1);
}

TEST_F(FollowFile, ABadFileIsNotReloaded) {
    StartWith({0x01, 0x02});
    WriteText(rom, ":0400000001020304FF\n" + std::string(kHexEnd));
    const QString bad = QStringLiteral("demo.hex: bad record in line 1: checksum 0xFF, the "
                                       "record's bytes give 0xF2: not reloaded");
    ASSERT_TRUE(WaitForLine(bad)) << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Byte(1, 0), 0x01);
}

TEST_F(FollowFile, SendOnChangeSendsTheReloadedImage) {
    StartWith({0x01, 0x02});
    Click(form->CheckBoxSendOnChange);
    ASSERT_EQ(Mem(1).SendOnChange, 1U);
    WriteText(rom, HexRecord(0, {0x07, 0x08}) + kHexEnd);
    ASSERT_TRUE(WaitForLine(reloaded));
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->portsMade.load(), 1);
    EXPECT_EQ(SramByte(0), 0x07);
    EXPECT_EQ(SramByte(1), 0x08);
}

// A change while a transfer runs waits for its end, then is reloaded and sent.
TEST_F(FollowFile, AChangeDuringASendIsSentAfterIt) {
    StartWith({0x01, 0x02});
    Click(form->CheckBoxSendOnChange);
    ports->openGate.Close();
    Click(form->SendButton);
    ASSERT_TRUE(form->DialogueRunning());
    WriteText(rom, HexRecord(0, {0x09, 0x0A}) + kHexEnd);
    QTest::qWait(800); // more than the settle time
    EXPECT_FALSE(MemoLines().contains(reloaded)) << "reloaded while the send ran";
    ports->openGate.Open();

    ASSERT_TRUE(WaitForLine(reloaded));
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->portsMade.load(), 2);
    EXPECT_EQ(SramByte(0), 0x09);
}

// Deleted, as `make clean` deletes it, the file is not reloaded (the image
// keeps what was loaded); made again, it is reloaded once.
TEST_F(FollowFile, ADeletedFileIsNotReloadedAndReloadedOnceWhenItIsBack) {
    StartWith({0x01, 0x02});
    std::filesystem::remove(rom);
    QTest::qWait(800); // more than the settle time
    EXPECT_EQ(MemoLines(), QStringList()) << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Byte(1, 0), 0x01);
    EXPECT_EQ(Mem(1).ByteCount, 2U);

    WriteText(rom, HexRecord(0, {0x0C, 0x0D}) + kHexEnd);
    ASSERT_TRUE(WaitForLine(reloaded));
    QTest::qWait(800);
    EXPECT_EQ(MemoLines().count(reloaded), 1) << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Byte(1, 0), 0x0C);
}

// "Send on change" ticked at start, its file stored but not loaded (nothing
// is loaded at start): the status line says what it waits for, and a
// rebuild before that is not taken as if it were followed.
TEST_F(FollowFile, SendOnChangeAtStartWaitsForTheFileToBeLoaded) {
    WriteText(rom, HexRecord(0, {0x01, 0x02}) + kHexEnd);
    WriteSettings("[Memory1]\nMem1SendOnChange=1\nMem1Filename=" + rom + "\n");
    Start();
    const QString waits =
        QStringLiteral("Send on change waits for demo.hex to be opened or reloaded");
    EXPECT_EQ(form->StatusLine->text(), waits);
    Click(form->MemoryRadioGroup->Button(1));
    EXPECT_EQ(form->StatusLine->text(), QString()) << "image 2 waits for nothing";
    Click(form->MemoryRadioGroup->Button(0));
    EXPECT_EQ(form->StatusLine->text(), waits);
    WriteText(rom, HexRecord(0, {0x03, 0x04}) + kHexEnd);
    QTest::qWait(800);
    EXPECT_EQ(form->StatusLine->text(), waits);
    EXPECT_EQ(ports->portsMade.load(), 0);

    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_TRUE(form->StatusLine->text().startsWith(QStringLiteral("demo.hex: 2 bytes loaded")));
    WriteText(rom, HexRecord(0, {0x05, 0x06}) + kHexEnd);
    ASSERT_TRUE(WaitForLine(reloaded));
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->portsMade.load(), 1);
    EXPECT_EQ(SramByte(0), 0x05);
    EXPECT_TRUE(form->StatusLine->text().startsWith(QStringLiteral("Sent 2 bytes")));
}

// Ticked by hand for a stored file that was not loaded yet: the same.
TEST_F(FollowFile, SendOnChangeTickedBeforeTheFileIsLoadedSaysItWaits) {
    WriteText(rom, HexRecord(0, {0x01, 0x02}) + kHexEnd);
    WriteSettings("[Memory1]\nMem1Filename=" + rom + "\n");
    Start();
    Click(form->CheckBoxSendOnChange);
    EXPECT_EQ(form->StatusLine->text(),
              QStringLiteral("Send on change waits for demo.hex to be opened or reloaded"));
    Click(form->CheckBoxSendOnChange);
    EXPECT_EQ(form->StatusLine->text(), QString());
}

// The check box belongs to each image, is off for the switch entries, and
// lasts in the settings file.
TEST_F(FollowFile, SendOnChangeIsKeptPerImage) {
    Start();
    Click(form->MemoryRadioGroup->Button(1));
    Click(form->CheckBoxSendOnChange);
    Click(form->MemoryRadioGroup->Button(0));
    EXPECT_FALSE(form->CheckBoxSendOnChange->isChecked());
    Click(form->MemoryRadioGroup->Button(2));
    EXPECT_FALSE(form->CheckBoxSendOnChange->isEnabled());
    Click(form->MemoryRadioGroup->Button(1));
    EXPECT_TRUE(form->CheckBoxSendOnChange->isChecked());
    ASSERT_TRUE(Close());
    const std::string text = SettingsText();
    EXPECT_NE(text.find("Mem2SendOnChange=1"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mem1SendOnChange"), std::string::npos) << text;

    form.reset();
    Start();
    EXPECT_TRUE(form->CheckBoxSendOnChange->isChecked()) << "image 2 was shown at close";
    Click(form->MemoryRadioGroup->Button(0));
    EXPECT_FALSE(form->CheckBoxSendOnChange->isChecked());
}

} // namespace
} // namespace marbek::test
