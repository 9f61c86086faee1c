// The option panel's "Base address": per image, kept in the settings file,
// applied to record files as the command line's --base is.
#include "WindowFixture.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "gui/EmuProgWinallg.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

// Image 1 a 2764 at 0xE000, image 2 a 2764 without a base.
constexpr const char* kSettings = "[System]\nBox=0\n"
                                  "[Memory1]\nMem1EpromType=3\nMem1BaseAddress=0xE000\n"
                                  "[Memory2]\nMem2EpromType=3\n";

class BaseAddressField : public WindowTest {
  protected:
    // 16 bytes at 0xE000 and 16 at 0xFFF0, as a 6502's ROM file has them.
    std::string TopOfMemoryFile() {
        const std::string path = dir.File("rom.hex");
        WriteText(path, HexRecord(0xE000, Counting(16)) + HexRecord(0xFFF0, Counting(16, 0x80)) +
                            kHexEnd);
        return path;
    }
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
    Click(form->MemoryRadioGroup->Button(1));
    EXPECT_EQ(form->EditBaseAddress->text(), QString());
    form->EditBaseAddress->setText(QStringLiteral("$C000"));
    EXPECT_EQ(Mem(2).BaseAddress, 0xC000U);
    Click(form->MemoryRadioGroup->Button(0));
    EXPECT_EQ(form->EditBaseAddress->text(), QStringLiteral("0xE000"));
    form->EditBaseAddress->setText(QStringLiteral("0"));
    EXPECT_EQ(Mem(1).BaseAddress, std::nullopt) << "0 is no base";
    ASSERT_TRUE(Close());
    const std::string text = SettingsText();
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
    std::copy(top.begin(), top.end(), eprom.end() - 16);
    const QString crc = QString::fromStdString("CRC16: " + HexText(Crc16Of(eprom), 4));
    EXPECT_EQ(MemoLines().mid(1, 3),
              (QStringList{QStringLiteral("result 3"), crc, QStringLiteral("Bytes loaded: 8192")}))
        << MemoLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Mem(1).StartAddress, 0U);
    EXPECT_EQ(Byte(1, 0x0001), 0x01);
    EXPECT_EQ(Byte(1, 0x1FFF), 0x8F);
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
    EXPECT_EQ(MemoLines().last(),
              QStringLiteral("Warning: data at 0xE000-0xFFFF lies above the 2764's last address "
                             "0x1FFF (Base address 0xE000 maps it to the EPROM)"));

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
    Open(TopOfMemoryFile());
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], QStringLiteral("Base address 'E000' is not an address (57344, 0xE000 or "
                                        "$E000)"));
    EXPECT_EQ(Mem(1).ByteCount, 0U) << "nothing loaded";

    // A binary file has no addresses: the field does not concern it.
    const std::string bin = dir.File("rom.bin");
    WriteBytes(bin, Counting(4));
    Open(bin);
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_EQ(Mem(1).ByteCount, 4U);
}

} // namespace
} // namespace marbek::test
