// The image selector and the option controls: what an entry shows, what a
// change writes, and the order in which applying an entry re-enters the
// handlers.

#include "WindowFixture.h"
#include "gui/EpromComboBox.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

// Clicks through the four entries of the image selector and checks both the controls and the two
// records behind them. Entries 0 and 1 edit the image fields of Mem(1) and Mem(2), entries 2 and 3
// the switch fields of the same records. Applying an entry sets the controls, and this can run the
// same handlers that store a user's change, so many tests check that the record not shown stays
// untouched. Settings are written before Start, as the window takes its records from them.
const QString kNotANumber = QString::fromUtf8("'' ist kein gültiger Integerwert");

class OptionPanel : public WindowTest {
  protected:
    // Entries count from 0, images from 1: Select(1) shows image 2. A real click is used, so the
    // button's own signals run too.
    void Select(int entry) { Click(form->MemoryRadioGroup->Button(entry)); }
};

TEST_F(OptionPanel, Entry1ShowsImage2sOwnOptions) {
    WriteSettings(
        "[System]\nBox=0\n[Memory1]\nMem1Reset=1\nMem1ResetTime=100\nMem1Verify=1\nMem1LogFile=1\n"
        "[Memory2]\nMem2Reset=0\nMem2ResetTime=200\nMem2EpromType=5\n");
    Start();
    EXPECT_TRUE(form->CheckBoxReset->isChecked());
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("100"));
    Select(1);
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("200"));
    EXPECT_FALSE(form->CheckBoxReset->isChecked());
    EXPECT_FALSE(form->CheckBoxVerify->isChecked());
    EXPECT_FALSE(form->CheckBox3->isChecked());
    // The list counts from 0 and the stored type from 1, so type 5 is item 4.
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), 4);
    // Showing image 2 wrote nothing new into either record.
    EXPECT_EQ(Mem(2).ResetTime, 200);
    EXPECT_EQ(Mem(2).Reset, 0U);
    // Image 1's values differ from image 2's in both fields, so a handler that still wrote to the
    // old record during the switch would be caught here.
    EXPECT_EQ(Mem(1).ResetTime, 100);
    EXPECT_EQ(Mem(1).Reset, 1U);
    EXPECT_EQ(Mem(1).Verify, 1U);
    EXPECT_EQ(Mem(1).LogFile, 1U);
    EXPECT_EQ(form->LastImageIndex(), 1);
}

TEST_F(OptionPanel, ResetIsTickedAfterTheNewTimeIsShown) {
    // Entry 1's "Target Reset" handler stores the time field: it must find
    // image 2's time there (999 shown as 50), not image 1's 100.
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1ResetTime=100\n[Memory2]\nMem2Reset="
                  "1\nMem2ResetTime=999\n");
    Start();
    Select(1);
    EXPECT_TRUE(form->CheckBoxReset->isChecked());
    // 999 is beyond 500, so the field shows 50 instead. The tick that follows stores what the
    // field shows, which is how the record gets 50 as well.
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("50"));
    EXPECT_EQ(Mem(2).ResetTime, 50);
    EXPECT_EQ(Mem(2).Reset, 1U);
    EXPECT_EQ(Mem(1).ResetTime, 100);
}

TEST_F(OptionPanel, SwitchEntryShowsItsOwnFieldsAndLocksTheFileControls) {
    const std::string rom = dir.File("rom.hex");
    WriteSettings(
        "[System]\nBox=0\n[Memory1]\nMem1Verify=1\nMem1Filename=" + rom +
        "\n[Memory2]\nMem2EpromType=2\n[Mirror2]\nMir2Reset=1\nMir2ResetTime=300\nMir2Log=1\n");
    Start();
    ASSERT_TRUE(form->CheckBoxVerify->isChecked());
    // Makes sure that Reload was on before the switch; its being off afterwards is then the work
    // of the switch entry.
    ASSERT_TRUE(form->ButtonReloadFile->isEnabled());
    Select(3);
    EXPECT_TRUE(form->CheckBoxVerify->isChecked()); // kept, belongs to no switch entry
    EXPECT_TRUE(form->CheckBoxReset->isChecked());
    EXPECT_TRUE(form->CheckBox3->isChecked());
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("300"));
    // A switch entry shows the EPROM type of its image's record: entry 3 belongs to Mem(2), type
    // 2, item 1.
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), 1);
    EXPECT_FALSE(form->EditFileName->isEnabled());
    EXPECT_FALSE(form->FileOpenButton->isEnabled());
    EXPECT_FALSE(form->ButtonReloadFile->isEnabled());
    // The image entry's fields stay out of it.
    EXPECT_EQ(Mem(2).Reset, 0U);
    EXPECT_EQ(Mem(2).LogFile, 0U);
    // Image 2's own time is still 50. The 300 belongs to the switch field and must not spill over
    // when both share one edit field.
    EXPECT_EQ(Mem(2).ResetTime, 50);

    // A change now edits the switch fields of Mem2.
    Click(form->CheckBox3);
    // A switch entry has no verify field, so this click changes the box on screen but neither
    // record. The log click before it does have a field and turns MirLog from 1 to 0.
    Click(form->CheckBoxVerify);
    EXPECT_EQ(Mem(2).MirLog, 0U);
    EXPECT_EQ(Mem(2).LogFile, 0U);
    EXPECT_EQ(Mem(2).Verify, 0U);
    EXPECT_EQ(Mem(1).Verify, 1U);

    Select(0);
    EXPECT_TRUE(form->EditFileName->isEnabled());
    EXPECT_TRUE(form->FileOpenButton->isEnabled());
    EXPECT_TRUE(form->ButtonReloadFile->isEnabled());
}

TEST_F(OptionPanel, EntryWithoutAFileKeepsThePathShown) {
    const std::string rom = dir.File("rom.hex");
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1Filename=" + rom + "\n");
    Start();
    Select(1);
    EXPECT_FALSE(form->ButtonReloadFile->isEnabled());
    EXPECT_TRUE(form->FileOpenButton->isEnabled());
    // Image 2 has no file name, and applying it leaves image 1's path in the field. The text alone
    // therefore doesn't tell which file the entry has; Reload's state does.
    EXPECT_EQ(form->EditFileName->text().toStdString(), rom);
}

TEST_F(OptionPanel, SameEntryAndReactivationApplyNothing) {
    Start();
    form->EditResetTime->setText(QStringLiteral("5"));
    EXPECT_EQ(Mem(1).ResetTime, 5);
    // Entry 0 is already applied, so clicking it, or activating the window again, must not write
    // the record back over the field.
    Select(0);
    form->FormActivate();
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("5"));
    EXPECT_EQ(Mem(1).ResetTime, 5);
    // Applied again, a short time within the rule stays; one the tick
    // stored beyond it is corrected.
    Select(1);
    // Leaving and coming back forces a real apply, unlike the click on the same entry above.
    Select(0);
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("5"));
    EXPECT_EQ(Mem(1).ResetTime, 5);
    form->EditResetTime->setText(QStringLiteral("600"));
    // The edit doesn't store 600, as it is out of range, but the tick stores the field's number
    // without that check. The record so holds a value that the next apply replaces with 50.
    Click(form->CheckBoxReset);
    EXPECT_EQ(Mem(1).ResetTime, 600);
    Select(1);
    Select(0);
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("50"));
    EXPECT_EQ(Mem(1).ResetTime, 50);
}

// A reset time set into the field: what the record keeps, and what ticking
// "Target Reset" right after stores.
struct TypedTimeCase {
    const char* name;
    const char* text;
    // Equals the starting 77 where the edit refuses the text.
    std::int32_t storedByTheEdit;
    std::int32_t storedByTheTick;
    // True when the text can't be converted. Then the edit and the tick report it once each.
    bool error;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const TypedTimeCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text << '"';
}

class TypedResetTime : public OptionPanel, public testing::WithParamInterface<TypedTimeCase> {};

TEST_P(TypedResetTime, IsStoredByItsRule) {
    const TypedTimeCase& c = GetParam();
    // 77 is in none of the texts, so finding it later means that nothing was stored.
    WriteSettings("[Memory1]\nMem1ResetTime=77\n");
    Start();
    form->EditResetTime->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(Mem(1).ResetTime, c.storedByTheEdit);
    EXPECT_EQ(errors.size(), c.error ? 1U : 0U);
    Click(form->CheckBoxReset);
    EXPECT_EQ(Mem(1).Reset, 1U); // stored before the text is converted
    // The tick has a looser rule than the edit: "0" leaves 77 at the edit but is stored as 0 here,
    // while the empty text leaves 77 both times.
    EXPECT_EQ(Mem(1).ResetTime, c.storedByTheTick);
    EXPECT_EQ(errors.size(), c.error ? 2U : 0U);
    if (c.error) {
        EXPECT_EQ(errors.back(), kNotANumber);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, TypedResetTime,
                         testing::Values(TypedTimeCase{"InRange", "250", 250, 250, false},
                                         TypedTimeCase{"One", "1", 1, 1, false},
                                         TypedTimeCase{"FiveHundred", "500", 500, 500, false},
                                         TypedTimeCase{"Zero", "0", 77, 0, false},
                                         TypedTimeCase{"SixHundred", "600", 77, 600, false},
                                         TypedTimeCase{"Empty", "", 77, 77, true}),
                         [](const testing::TestParamInfo<TypedTimeCase>& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the name is used and not the typed text.
                             return std::string(info.param.name);
                         });

TEST_F(OptionPanel, TypingKeysStoresEachStep) {
    Start();
    form->EditResetTime->selectAll();
    QTest::keyClicks(form->EditResetTime, QStringLiteral("12x3"));
    // The x is dropped and typing goes on, so the 3 still arrives. The record follows the text
    // that was accepted, not the keys.
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("123")); // digits only
    EXPECT_EQ(Mem(1).ResetTime, 123);
    QTest::keyClicks(form->EditResetTime, QStringLiteral("4"));
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("123")); // three at most
}

TEST_F(OptionPanel, ChecksWriteTheSelectedImagesFlags) {
    Start();
    Select(1);
    Click(form->CheckBoxVerify);
    Click(form->CheckBox3);
    EXPECT_EQ(Mem(2).Verify, 1U);
    EXPECT_EQ(Mem(2).LogFile, 1U);
    EXPECT_EQ(Mem(1).Verify, 0U);
    Select(0);
    EXPECT_FALSE(form->CheckBoxVerify->isChecked());
    // Unticking the box to show image 1 is a change too, and it must not be stored in image 2,
    // which was selected until then.
    EXPECT_EQ(Mem(2).Verify, 1U); // showing image 1 leaves image 2's flags alone
    Select(1);
    EXPECT_TRUE(form->CheckBoxVerify->isChecked());
}

TEST_F(OptionPanel, NoEntryStoresNothing) {
    // -1 selects no entry, so the handlers have no record to write to.
    WriteSettings("[System]\nBox=-1\n");
    Start();
    // Copies, not references: Mem gives access to the live record, and a reference would compare
    // the record with itself.
    const sMemory before1 = Mem(1);
    const sMemory before2 = Mem(2);
    Click(form->CheckBoxVerify);
    Click(form->CheckBox3);
    Click(form->CheckBoxReset);
    form->EditResetTime->setText(QString()); // not even converted: no error
    PickEprom(3);
    EXPECT_TRUE(errors.empty());
    for (const auto& [now, before] : {std::pair{&Mem(1), &before1}, std::pair{&Mem(2), &before2}}) {
        EXPECT_EQ(now->Verify, before->Verify);
        EXPECT_EQ(now->LogFile, before->LogFile);
        EXPECT_EQ(now->Reset, before->Reset);
        EXPECT_EQ(now->ResetTime, before->ResetTime);
        EXPECT_EQ(now->EpromType, before->EpromType);
    }
}

TEST_F(OptionPanel, EpromPickWritesTheImageOnCloseUp) {
    Start();
    PickEprom(3);
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), 3);
    EXPECT_EQ(Mem(1).EpromType, 4U);
    // Each step in the list doubles the size from 2048 at item 0, so item 3 is 2048 * 8 = 16384.
    EXPECT_EQ(Mem(1).EpromSize, 16384U);
    EXPECT_EQ(Mem(2).EpromType, 1U);
}

TEST_F(OptionPanel, CloseUpWithoutAChangeStillStores) {
    Start();
    // Zeroed behind the window's back, so that a store of the unchanged item becomes visible.
    Mem(1).EpromType = 0;
    Mem(1).EpromSize = 0;
    // The list opens and closes on the item it already showed.
    form->ComboBoxEprom->showPopup();
    QTest::keyClick(form->ComboBoxEprom->view(), Qt::Key_Escape);
    // Lets queued events run, so a store that comes after the list has closed is done before the
    // record is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Mem(1).EpromType, 1U);
    EXPECT_EQ(Mem(1).EpromSize, 2048U);
}

TEST_F(OptionPanel, EpromSetFromCodeFiresNothing) {
    Start();
    // Watches the signal itself besides the record, so a close-up that happened to store the old
    // value would still be noticed.
    QSignalSpy closedUp(form->ComboBoxEprom, &gui::EpromComboBox::ClosedUp);
    form->ComboBoxEprom->setCurrentIndex(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(closedUp.count(), 0);
    EXPECT_EQ(Mem(1).EpromType, 1U);
}

TEST_F(OptionPanel, EpromPickOnASwitchEntryChangesNoRecord) {
    WriteSettings("[System]\nBox=2\n[Memory1]\nMem1EpromType=2\n");
    Start();
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), 1);
    PickEprom(5);
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), 5);
    // Neither record takes the pick, though the list shows it. Type 2 was set in the settings so
    // that it differs from both the default and the picked item.
    EXPECT_EQ(Mem(1).EpromType, 2U);
    EXPECT_EQ(Mem(2).EpromType, 1U);
    Select(0); // the next apply shows the record again
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), 1);
}

TEST_F(OptionPanel, SelectorClicksBeforeTheRecordsAreValidApplyNothing) {
    // Creates the window without the steps of Start, so no entry has been applied yet.
    Create();
    EXPECT_EQ(form->LastImageIndex(), gui::TForm1::kNoEntryApplied);
    // The magic marks a record as valid. While it is wrong, a selector change is dropped and isn't
    // remembered as the last entry.
    Mem(1).Magic = 0;
    form->MemoryRadioGroup->SetItemIndex(1);
    EXPECT_EQ(form->LastImageIndex(), gui::TForm1::kNoEntryApplied);
    Mem(1).Magic = kMemoryMagic;
    // A different index from the one set before, because setting the same one again might count as
    // no change.
    form->MemoryRadioGroup->SetItemIndex(2);
    EXPECT_EQ(form->LastImageIndex(), 2);
}

} // namespace
} // namespace marbek::test
