// Opening a file by name (typed in the file box, or named on the command
// line) and the port remembered from one run to the next.

#include "WindowFixture.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

// Drives the real window through its file box and its port box, then checks the loaded image, the
// collected errors and the settings file. One group of tests writes small hex files into the
// test's directory and opens them by typed path or by a path handed over before the window is
// shown. The other group puts port names and settings in place, starts the window, and in most
// tests closes or restarts it to see what was kept. Stored settings and port lists have to be
// ready before the window is created, as it reads them on the way up.
class FileBox : public WindowTest {
  protected:
    // The second byte is always 0x34, so the byte at address 0 alone tells which file, or which
    // version of it, was loaded. Writing the same name again replaces the content.
    std::string WriteRom(const char* name, std::uint8_t first) const {
        const std::string path = dir.File(name);
        WriteText(path, HexRecord(0, {first, 0x34}) + kHexEnd);
        return path;
    }
    // Real key events are sent, so the box's own Return handling runs. The box is cleared first
    // because keyClicks() adds to the text already there.
    void Type(const QString& text) const {
        form->EditFileName->clear();
        QTest::keyClicks(form->EditFileName, text);
        QTest::keyClick(form->EditFileName, Qt::Key_Return);
    }
};

TEST_F(FileBox, ReturnOpensTheTypedPathAndReloadKeepsTheLastFile) {
    const std::string first = WriteRom("first.hex", 0x12);
    const std::string second = WriteRom("second.hex", 0x56);
    Start();
    Type(QString::fromStdString(first));
    EXPECT_EQ(Byte(1, 0), 0x12);
    EXPECT_EQ(Mem(1).FileName, first);

    // A relative path is the working directory's file, stored whole.
    Type(QStringLiteral("second.hex"));
    EXPECT_EQ(Byte(1, 0), 0x56);
    // Only the bare name was typed, yet the box must now show the full path.
    EXPECT_EQ(form->EditFileName->text().toStdString(), second);

    // A missing file is an error and leaves the image and its file alone.
    Type(QString::fromStdString(dir.File("missing.hex")));
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("File does not exist.")});
    EXPECT_EQ(Byte(1, 0), 0x56);
    // The last path typed was the missing one, so 0x78 can only come from the file name kept with
    // image 1.
    WriteRom("second.hex", 0x78);
    form->ButtonReloadFileClick();
    EXPECT_EQ(Byte(1, 0), 0x78) << "R reloads the image's last file";
    EXPECT_EQ(Mem(1).FileName, second);
}

TEST_F(FileBox, EmptyBoxOpensNothing) {
    Start();
    Type(QString());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Mem(1).ByteCount, 0U);
}

TEST_F(FileBox, FileAtStartGoesIntoImage1WithItsOptions) {
    // Box counts from 0, so the settings select image 2; the file named at start must switch the
    // selector back to image 1.
    WriteSettings("[System]\nBox=1\n[Memory1]\nMem1EpromType=3\n");
    const std::string rom = WriteRom("rom.hex", 0x9A);
    // Create() and show() are separate steps here so that OpenAtStart() runs on a window not yet
    // shown.
    Create();
    form->OpenAtStart(QString::fromStdString(rom));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->MemoryRadioGroup->ItemIndex(), 0);
    EXPECT_EQ(Byte(1, 0), 0x9A);
    EXPECT_EQ(Byte(2, 0), 0xFF);
    EXPECT_EQ(Mem(1).EpromType, 3U) << "loaded with image 1's stored EPROM type";
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(3), QStringLiteral("9A "));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileBox, MissingFileAtStartIsAnError) {
    Create();
    form->OpenAtStart(QString::fromStdString(dir.File("missing.hex")));
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("File does not exist.")});
}

// The port box across runs, through the real settings file.
class RememberedPort : public WindowTest {
  protected:
    RememberedPort() { ports->names = {"/dev/ttyS0", "/dev/ttyUSB0"}; }

    // The old window is destroyed before the next one starts, so the choice has to come back
    // through the settings. A failed ASSERT in this helper leaves only Restart(), not the test
    // that called it.
    void Restart() {
        ASSERT_TRUE(Close());
        form.reset();
        Start();
    }
    // Returns the whole line, key included, so an empty result means that the key is absent and
    // not that its value is empty.
    [[nodiscard]] std::string PortLine() const {
        for (const std::string& line : Lines(SettingsText())) {
            if (line.starts_with("Port=")) {
                return line;
            }
        }
        return {};
    }
};

TEST_F(RememberedPort, ChosenItemIsWrittenAfterBoxAndSelectedAgain) {
    WriteSettings("[System]\nBox=0\n[Foreign]\nKey=kept\n");
    Start();
    form->ComboPortBox->setCurrentIndex(1);
    Restart();
    const std::string text = SettingsText();
    // The three lines are searched as one string: the port must stand in [System] directly after
    // Box, not merely somewhere in the file.
    EXPECT_NE(text.find("[System]\nBox=0\nPort=/dev/ttyUSB0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Foreign]\nKey=kept\n"), std::string::npos) << text;
    EXPECT_EQ(form->ComboPortBox->currentIndex(), 1);
    EXPECT_EQ(form->CurrentPortChoice().text, "/dev/ttyUSB0");
}

TEST_F(RememberedPort, TypedDeviceIsShownAbsentWhenNotListed) {
    Start();
    form->ComboPortBox->setEditText(QStringLiteral("/dev/ttyACM7"));
    Restart();
    EXPECT_EQ(PortLine(), "Port=/dev/ttyACM7");
    // Not there at this start: still the choice, marked as absent.
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("/dev/ttyACM7 (absent)"));
    // The "(absent)" mark is for display only and must not reach the device name.
    EXPECT_EQ(form->CurrentPortChoice().text, "/dev/ttyACM7");
    EXPECT_GE(form->CurrentPortChoice().itemIndex, 0) << "a typed device names an interface";
}

TEST_F(RememberedPort, NetworkPortIsTypedBackNotAbsent) {
    // A network port is never listed: it is not absent for that.
    WriteSettings("[System]\nPort=rfc2217://127.0.0.1:7000\n");
    Start();
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("rfc2217://127.0.0.1:7000"));
    EXPECT_EQ(form->CurrentPortChoice().text, "rfc2217://127.0.0.1:7000");
}

TEST_F(RememberedPort, FileWithoutTheKeyStartsOnTheFirstEntry) {
    WriteSettings("[System]\nBox=0\n");
    Start();
    EXPECT_EQ(form->ComboPortBox->currentIndex(), 0);
    EXPECT_EQ(form->CurrentPortChoice().text, "/dev/ttyS0");
}

TEST_F(RememberedPort, NoInterfaceKeepsTheStoredPort) {
    WriteSettings("[System]\nBox=0\nPort=/dev/ttyUSB0\n");
    // Overrides the constructor's list before the window reads it.
    ports->names.clear();
    Start();
    EXPECT_EQ(form->CurrentPortChoice().text, "/dev/ttyUSB0") << "typed back though not listed";
    Click(form->ButtonRefresh); // the box now says there is no interface
    ASSERT_TRUE(Close());
    // The text shown for "no interface" must not replace the stored port when the window closes.
    EXPECT_EQ(PortLine(), "Port=/dev/ttyUSB0");
}

TEST_F(RememberedPort, ItemsShowTheDescriptionAndTheLinkGetsTheDevice) {
    // Descriptions pair with names by index; an empty one leaves the bare device name as the
    // item's text.
    ports->descriptions = {"", "FT232R USB UART"};
    Start();
    EXPECT_EQ(form->ComboPortBox->itemText(0), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(form->ComboPortBox->itemText(1),
              QStringLiteral("/dev/ttyUSB0 \u2014 FT232R USB UART"));
    form->ComboPortBox->setCurrentIndex(1);
    EXPECT_EQ(form->CurrentPortChoice().itemIndex, 1);
    EXPECT_EQ(form->CurrentPortChoice().text, "/dev/ttyUSB0");
    Restart();
    EXPECT_EQ(PortLine(), "Port=/dev/ttyUSB0");
    // The item is found again by its device, although its text also carries the description.
    EXPECT_EQ(form->ComboPortBox->currentIndex(), 1);
}

} // namespace
} // namespace marbek::test
