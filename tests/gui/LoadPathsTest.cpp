// Every way the window loads a file takes the options it shows. A 6502's ROM
// at 0xE000-0xFFFF (made by srec_cat), loaded as a 2764 with "Base address"
// 0xE000, must reach orba-sim's SRAM at 0x0000, and nothing of it at 0xE000,
// whichever way it was loaded: Open File, Return in the file box, F5, a
// recent file, a dropped file, `marbek FILE`, and the reload of the followed
// file when it is rebuilt, sent on change or by hand. The tests named
// *UnderX_* also run on a real X server (gui/RoomAndDrop_UnderXvfb).

#include "WindowFixture.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "gui/RadioGroup.h"
#include "gui/SystemPortFactory.h"
#include "gui/WindowMenus.h"
#include "support/ChildProcess.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace marbek::test {
namespace {

constexpr std::size_t kRomSize = 0x2000;
constexpr std::uint32_t kRomAddress = 0xE000;

class BoxOnPty : public WindowTest {
  protected:
    BoxOnPty() {
        // No verify delay: nothing here verifies, and none of it is timed.
        box = std::make_unique<ChildProcess>(std::vector<std::string>{
            MARBEK_ORBA_SIM, "--verify-delay", "0", "--sram-out", dir.File("sram.bin")});
        const std::string device = box->ReadLine();
        gui::SystemPortOptions options;
        options.listPorts = [device] {
            SerialPortDetails port;
            port.device = device;
            return std::vector<SerialPortDetails>{port};
        };
        portFactory = std::make_shared<gui::SystemPortFactory>(std::move(options));
        WriteRom(RandomBytes(30, kRomSize));
    }

    // The ROM file as srec_cat writes it from bytes at 0xE000.
    void WriteRom(const Bytes& bytes) {
        romBytes = bytes;
        WriteBytes(dir.File("rom.bin.in"), bytes);
        const ProcessResult run =
            RunCommand("srec_cat " + ShellQuote(dir.File("rom.bin.in")) + " -binary -offset " +
                       std::to_string(kRomAddress) + " -o " + ShellQuote(rom + ".new") + " -intel");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Renamed over the old one, as a build does: one change, whole.
        std::filesystem::rename(rom + ".new", rom);
    }

    // Image 1 a 2764 at 0xE000, its file stored; the recent files hold it.
    void WriteStoredSettings() {
        WriteSettings("[System]\nBox=0\nRecentFile1=" + rom +
                      "\n[Memory1]\nMem1EpromType=3\nMem1BaseAddress=0xE000\nMem1Filename=" + rom +
                      "\n");
    }

    // Sends the selected image and waits for the end of the send.
    void Send() {
        Click(form->SendButton);
        ASSERT_TRUE(WaitForDialogue());
    }

    // Processes events until the memo holds line; false after 5 s.
    [[nodiscard]] bool WaitForLine(const QString& line) const {
        return QTest::qWaitFor([&] { return MemoLines().contains(line); }, 5000);
    }

    // Ends the box and checks its SRAM: the ROM's bytes from 0x0000, erased
    // bytes at the ROM's own address.
    void ExpectRomAtZero() {
        const QString sent = QStringLiteral("Sent 8192 bytes");
        EXPECT_TRUE(form->StatusLine->text().startsWith(sent))
            << form->StatusLine->text().toStdString() << "\n"
            << MemoLines().join('\n').toStdString();
        EXPECT_TRUE(MemoLines().contains(
            QString::fromStdString("CRC16: " + HexWord(Crc16Of(romBytes)) + " ok")));
        ASSERT_EQ(box->Stop(SIGTERM), 0);
        const Bytes sram = ReadBytes(dir.File("sram.bin"));
        ASSERT_GE(sram.size(), 0x10000U);
        EXPECT_TRUE(std::equal(romBytes.begin(), romBytes.end(), sram.begin()))
            << "the box's 0x0000-0x1FFF does not hold the file's 0xE000-0xFFFF";
        EXPECT_TRUE(std::all_of(sram.begin() + kRomAddress, sram.begin() + 0x10000,
                                [](std::uint8_t b) { return b == 0xFF; }))
            << "data went to the box at the file's own address";
    }

    std::string rom = dir.File("demo.hex");
    Bytes romBytes;
    std::unique_ptr<ChildProcess> box;
};

class LoadPath;

struct LoadPathCase {
    const char* name;
    std::function<void(LoadPath&)> load; // starts the window and loads the ROM into image 1
};

void PrintTo(const LoadPathCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadPath : public BoxOnPty, public testing::WithParamInterface<LoadPathCase> {
  public:
    // The steps the cases take, for the table below.
    void StartStored() {
        WriteStoredSettings();
        Start();
    }
    void OpenFile() {
        StartStored();
        Open(rom);
    }
    void ReturnInTheFileBox() {
        StartStored();
        form->EditFileName->setText(QString::fromStdString(rom));
        QTest::keyClick(form->EditFileName, Qt::Key_Return);
    }
    void ReloadKey() {
        StartStored();
        QTest::keyClick(form.get(), Qt::Key_F5);
    }
    void RecentFile() {
        StartStored();
        ASSERT_FALSE(form->Menus->MenuRecent->actions().isEmpty());
        form->Menus->MenuRecent->actions().front()->trigger();
    }
    void DroppedFile() {
        StartStored();
        ASSERT_TRUE(Drop(*form, {QUrl::fromLocalFile(QString::fromStdString(rom))}));
    }
    void FileOnTheCommandLine() {
        WriteStoredSettings();
        Create();
        form->OpenAtStart(QString::fromStdString(rom));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // The file rebuilt after Open and reloaded on its own, then sent by
    // hand; once before, the reload took no base.
    void RebuiltAndReloaded() {
        OpenFile();
        form->Memo1->clear();
        WriteRom(RandomBytes(31, kRomSize));
        ASSERT_TRUE(WaitForLine(QStringLiteral("demo.hex changed on disk: reloaded")))
            << MemoLines().join('\n').toStdString();
    }
};

TEST_P(LoadPath, UnderX_TheBoxGetsTheFilesTopAtZero) {
    GetParam().load(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(Mem(1).BaseAddress, kRomAddress);
    EXPECT_EQ(Mem(1).StartAddress, 0U);
    EXPECT_EQ(Byte(1, 0), romBytes[0]);
    Send();
    ExpectRomAtZero();
}

// "Send on change": the rebuilt file goes out on its own, at 0x0000 too.
TEST_F(BoxOnPty, UnderX_ARebuildSentOnChangeKeepsTheBase) {
    WriteStoredSettings();
    Start();
    Open(rom);
    Click(form->CheckBoxSendOnChange);
    ASSERT_TRUE(form->CheckBoxSendOnChange->isChecked());
    form->Memo1->clear();
    WriteRom(RandomBytes(32, kRomSize));
    ASSERT_TRUE(WaitForLine(QStringLiteral("demo.hex changed on disk: reloaded")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->StatusLine->text().startsWith("Sent"); }, 10000))
        << form->StatusLine->text().toStdString();
    ASSERT_TRUE(WaitForDialogue());
    ExpectRomAtZero();

    // Every later open still takes the base the field shows: no warning
    // that asks for it.
    Open(rom);
    EXPECT_EQ(Mem(1).StartAddress, 0U);
    EXPECT_FALSE(MemoLines().join('\n').contains(QStringLiteral("Warning")))
        << MemoLines().join('\n').toStdString();
}

// A base typed after Open, then Send clicked: the click takes the focus
// from the field, which reloads the file before the send reads the image.
// So does a new EPROM type.
TEST_F(BoxOnPty, UnderX_ABaseTypedAfterOpenIsTheBaseSent) {
    WriteSettings("[Memory1]\nMem1EpromType=1\n"); // a 2716, no base
    Start();
    Open(rom);
    PickEprom(2); // 2764
    EXPECT_EQ(Mem(1).EpromType, 3U);
    form->EditBaseAddress->setFocus();
    QTest::keyClicks(form->EditBaseAddress, QStringLiteral("0xE000"));
    EXPECT_EQ(Mem(1).StartAddress, kRomAddress) << "reloaded while still typing";
    Send();
    EXPECT_EQ(Mem(1).BaseAddress, kRomAddress);
    ExpectRomAtZero();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LoadPath,
    testing::Values(LoadPathCase{"OpenFile", &LoadPath::OpenFile},
                    LoadPathCase{"ReturnInTheFileBox", &LoadPath::ReturnInTheFileBox},
                    LoadPathCase{"ReloadKey", &LoadPath::ReloadKey},
                    LoadPathCase{"RecentFile", &LoadPath::RecentFile},
                    LoadPathCase{"DroppedFile", &LoadPath::DroppedFile},
                    LoadPathCase{"FileOnTheCommandLine", &LoadPath::FileOnTheCommandLine},
                    LoadPathCase{"RebuiltAndReloaded", &LoadPath::RebuiltAndReloaded}),
    [](const testing::TestParamInfo<LoadPathCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek::test
