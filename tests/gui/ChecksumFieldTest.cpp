// The option panel's "Checksum": per image, kept in the settings file,
// written into the image as the command line's --checksum does, and sent
// end to end to orba-sim on a real pseudo-terminal.
#include "WindowFixture.h"
#include "core/Checksum.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "gui/EmuProgWinallg.h"
#include "gui/EpromComboBox.h"
#include "gui/RadioGroup.h"
#include "gui/SystemPortFactory.h"
#include "support/ChildProcess.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <csignal>
#include <gtest/gtest.h>
#include <numeric>

namespace marbek::test {
namespace {

constexpr std::size_t k2764 = 8192;
constexpr int k2764Item = 2;

// Image 1 a 2764 with a PC option ROM's checksum, image 2 a 2764 without.
constexpr const char* kSettings = "[System]\nBox=0\n"
                                  "[Memory1]\nMem1EpromType=3\nMem1Checksum=neg8@8191\n"
                                  "[Memory2]\nMem2EpromType=3\n";

class ChecksumField : public WindowTest {
  protected:
    // Two bytes, 0x55 0xAA, at 0x0000: an option ROM's signature.
    std::string OptionRom() const {
        const std::string path = dir.File("option.hex");
        WriteText(path, HexRecord(0x0000, {0x55, 0xAA}) + kHexEnd);
        return path;
    }
    bool MemoHas(const QString& line) const { return MemoLines().contains(line); }
};

TEST_F(ChecksumField, ShownPerImageAndKeptInTheSettings) {
    WriteSettings(kSettings);
    Start();
    EXPECT_EQ(form->EditChecksum->text(), QStringLiteral("neg8@0x1FFF"));
    Click(form->MemoryRadioGroup->Button(1));
    EXPECT_EQ(form->EditChecksum->text(), QString());
    form->EditChecksum->setText(QStringLiteral("sum16-le@0x1FFE"));
    EXPECT_EQ(Mem(2).Checksum, ParseChecksumText("sum16-le@0x1FFE"));
    form->EditChecksum->setText(QStringLiteral("sum16-le@"));
    EXPECT_EQ(Mem(2).Checksum, ParseChecksumText("sum16-le@0x1FFE")) << "kept while typed";
    Click(form->MemoryRadioGroup->Button(0));
    form->EditChecksum->clear();
    EXPECT_EQ(Mem(1).Checksum, std::nullopt);
    ASSERT_TRUE(Close());
    const std::string text = SettingsText();
    EXPECT_NE(text.find("Mem1Checksum=\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Mem2Checksum=sum16-le@0x1FFE\n"), std::string::npos) << text;
}

TEST_F(ChecksumField, TextThatIsNoChecksumOrDoesNotFitLoadsNothing) {
    WriteSettings(kSettings);
    Start();
    form->EditChecksum->setText(QStringLiteral("neg9@0x1FFF"));
    Open(OptionRom());
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Checksum 'neg9@0x1FFF' is not a checksum: ")))
        << errors[0].toStdString();
    EXPECT_EQ(Mem(1).ByteCount, 0U);

    form->EditChecksum->setText(QStringLiteral("crc32@0x1FFE"));
    Open(OptionRom());
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_EQ(errors[1], QStringLiteral("Checksum crc32@0x1FFE: its 4 bytes from 0x1FFE reach "
                                        "past the 2764's last address 0x1FFF"));
    EXPECT_EQ(Mem(1).ByteCount, 0U);
    EXPECT_EQ(Byte(1, 0), 0xFF);
}

// A file followed on disk is reloaded with its image's options: the base
// address and the checksum.
TEST_F(ChecksumField, AChangedFileIsReloadedWithItsBaseAndChecksum) {
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1EpromType=3\nMem1BaseAddress=0xE000\n"
                  "Mem1Checksum=neg8@0x1FFF\n");
    Start();
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0xE000, {0x55, 0xAA}) + kHexEnd);
    Open(rom);
    ASSERT_EQ(Byte(1, 0x1FFF), 0xFE);
    WriteText(rom, HexRecord(0xE000, {0x55, 0xAA, 0x01}) + kHexEnd);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return MemoHas(QStringLiteral("rom.hex changed on disk: reloaded")); }, 5000))
        << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Byte(1, 2), 0x01) << "at the EPROM's address from the base";
    EXPECT_EQ(Byte(1, 0x1FFF), 0xFC); // 0x100 + 8188 x 0xFF is 0x04 modulo 256
    EXPECT_EQ(Mem(1).BaseAddress, 0xE000U);
    EXPECT_EQ(Mem(1).ByteCount, k2764);
}

TEST_F(ChecksumField, LoadWritesItAndTheSendCarriesItToTheBox) {
    ChildProcess box({MARBEK_ORBA_SIM, "--sram-out", dir.File("sram.bin")});
    const std::string device = box.ReadLine();
    WriteSettings(kSettings);
    ports.reset();
    gui::FormServices services;
    services.settingsPath = settingsPath;
    services.chooseFile = [this](QFileDialog&) { return chosen; };
    services.showError = [this](QWidget*, const QString& message) { errors.push_back(message); };
    services.ports = std::make_shared<gui::SystemPortFactory>();
    form = std::make_unique<gui::TForm1>(std::move(services));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(form->ComboBoxEprom->currentIndex(), k2764Item);
    form->ComboPortBox->setEditText(QString::fromStdString(device));

    Open(OptionRom());
    EXPECT_TRUE(
        MemoHas(QStringLiteral("Checksum neg8 0xFE written at 0x1FFF (over 0x0000-0x1FFE)")))
        << MemoLines().join('\n').toStdString();
    EXPECT_EQ(Byte(1, 0x1FFF), 0xFE); // 0x55 + 0xAA + 8189 x 0xFF is 0x02
    EXPECT_EQ(Mem(1).ByteCount, k2764) << "the whole ROM goes out";
    EXPECT_EQ(form->StatusLine->text(),
              QStringLiteral("option.hex: checksum neg8 0xFE at 0x1FFF, 8192 bytes to send, "
                             "CRC16 %1")
                  .arg(QString::fromStdString(HexText(Mem(1).Crc16, 4))));

    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors.front().toStdString());
    ASSERT_EQ(box.Stop(SIGTERM), 0);
    const Bytes sram = ReadBytes(dir.File("sram.bin"));
    ASSERT_GE(sram.size(), k2764);
    const Bytes rom(sram.begin(), sram.begin() + k2764);
    EXPECT_EQ(rom[0], 0x55);
    EXPECT_EQ(rom[1], 0xAA);
    EXPECT_EQ(std::accumulate(rom.begin(), rom.end(), 0U) & 0xFFU, 0U) << "the ROM sums to 0";
    EXPECT_TRUE(
        MemoHas(QStringLiteral("CRC16: %1 ok").arg(QString::fromStdString(HexWord(Crc16Of(rom))))))
        << MemoLines().join('\n').toStdString();
}

} // namespace
} // namespace marbek::test
