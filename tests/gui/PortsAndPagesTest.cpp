// The port list with its refresh button, and the page tabs.

#include "WindowFixture.h"
#include "gui/HexGrid.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

// These tests fill the fake port names or choose a page, run the window through the fixture and
// read the widgets back. The port names have to be in place before Start(), since the box takes
// its entries at start-up and again when the refresh button is clicked. The page tests switch
// PageControl1 by index and watch which sheets are enabled.
TEST_F(WindowTest, PortListOffersThePortsAndSelectsTheFirst) {
    ports->names = {"/dev/ttyS0", "/dev/ttyUSB0"};
    Start();
    ASSERT_EQ(form->ComboPortBox->count(), 2);
    EXPECT_EQ(form->ComboPortBox->currentIndex(), 0);
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(form->CurrentPortChoice().itemIndex, 0);
    EXPECT_EQ(form->CurrentPortChoice().text, "/dev/ttyS0");
}

TEST_F(WindowTest, EmptyPortListNamesNoInterface) {
    ports->names.clear();
    Start();
    EXPECT_EQ(form->ComboPortBox->count(), 0);
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("no interface found"));
    EXPECT_EQ(form->CurrentPortChoice().itemIndex, -1);
    // With no port to open, the reset takes its error path; the memo is read only once
    // WaitForDialogue() reports the end.
    Click(form->ButtonReset);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(MemoLines(),
              QStringList({"Error COMPORT: [0x60200007] - Interface not available!."}));
}

TEST_F(WindowTest, RefreshListsThePortsAgain) {
    ports->names = {"/dev/ttyS0", "/dev/ttyUSB0"};
    Start();
    form->ComboPortBox->setCurrentIndex(1);
    ports->names = {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}; // plugged in after start-up
    // Still the two old names: a change in ports->names does not reach the box before the refresh
    // click.
    EXPECT_EQ(form->ComboPortBox->count(), 2);
    Click(form->ButtonRefresh);
    ASSERT_EQ(form->ComboPortBox->count(), 3);
    // The refresh selects the first entry anew, although index 1 was chosen before it.
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("/dev/ttyACM0"));

    ports->names.clear(); // unplugged
    Click(form->ButtonRefresh);
    EXPECT_EQ(form->ComboPortBox->count(), 0);
    EXPECT_EQ(form->ComboPortBox->currentIndex(), -1);
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("no interface found"));
}

TEST_F(WindowTest, FirmwarePageShowsTheFirmwareBuffer) {
    Start();
    EXPECT_EQ(form->StringGridUpdate->GridRowCount(), 2); // not built before the page is chosen
    form->PageControl1->setCurrentIndex(2);
    EXPECT_TRUE(form->TabSheet3->isEnabled());
    EXPECT_FALSE(form->TabSheet1->isEnabled());
    EXPECT_FALSE(form->TabSheet2->isEnabled());
    EXPECT_FALSE(form->TabSheet4->isEnabled());
    // One header row plus 32768 / 16 = 2048 data rows; the last one starts at 2047 * 16 = 0x7FF0.
    EXPECT_EQ(form->StringGridUpdate->GridRowCount(), 2049);
    EXPECT_EQ(form->StringGridUpdate->Cell(0, 2048), QStringLiteral("07FF0"));
    EXPECT_EQ(form->StringGridUpdate->Cell(3, 2048), QStringLiteral("FF FF FF FF FF FF FF FF "));
}

TEST_F(WindowTest, EachPageEnablesItselfExceptTheInfoPage) {
    Start();
    form->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(form->TabSheet2->isEnabled());
    EXPECT_FALSE(form->TabSheet1->isEnabled());
    form->PageControl1->setCurrentIndex(0);
    EXPECT_TRUE(form->TabSheet1->isEnabled());
    EXPECT_FALSE(form->TabSheet2->isEnabled());
    form->PageControl1->setCurrentIndex(3);
    // Still enabled from the step before: choosing index 3 switches no sheet on or off here.
    EXPECT_TRUE(form->TabSheet1->isEnabled());
    EXPECT_FALSE(form->TabSheet4->isEnabled());
    // The page change leaves the first page's dump and options alone.
    EXPECT_EQ(form->LastImageIndex(), 0);
}

} // namespace
} // namespace marbek::test
