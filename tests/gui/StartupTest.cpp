// Start-up, activation and close of the window, and its settings file.

#include "WindowFixture.h"
#include "gui/EpromComboBox.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/stat.h>

namespace marbek::test {
namespace {

using gui::HexGrid;

// The tests run the window from creation to close, mostly by writing a settings file, starting,
// and comparing widgets, image records and the file left behind. The settings file must be written
// before the window is created, as its values are read into the records then and reach the
// controls on first showing or activation. Image numbers 1 and 2 stand beside selector entries 0
// to 3: entries 0 and 2 show image 1, entries 1 and 3 show image 2. Closing writes the records
// back, which the later tests check by parsing the file.
const QString kFFRow = QStringLiteral("FF FF FF FF FF FF FF FF ");
// The text column for a row of sixteen 0xFF bytes, one dot for each.
const QString kDots = QStringLiteral("................");

// The key=value lines of an INI text, by key, with the order they came in.
struct IniKeys {
    std::map<std::string, std::string> values;
    std::vector<std::string> order;
};

// Splits at the first '=', so a value may contain further ones: "a=b=c" gives key "a" and value
// "b=c". Sections are ignored, and keys of the same name in two sections would share one map
// entry; the window's own keys avoid this by their Mem1, Mem2, Mir1 and Mir2 prefixes.
IniKeys KeysOf(const std::string& text) {
    IniKeys keys;
    for (const std::string& line : Lines(text)) {
        const auto equals = line.find('=');
        // Section headers and blank lines drop out for want of a '='; a comment line is skipped
        // even if it has one.
        if (equals == std::string::npos || line.starts_with(';')) {
            continue;
        }
        keys.values[line.substr(0, equals)] = line.substr(equals + 1);
        // Repeats are recorded as well, so a key written twice shows up in the order although the
        // map holds it once.
        keys.order.push_back(line.substr(0, equals));
    }
    return keys;
}

// The exact sequence a fresh settings file must have. A key that is added, removed or moved in the
// writer needs the same change here.
const std::vector<std::string> kAllKeys{
    "Box",           "Port",          "WindowX",         "WindowY",
    "WindowWidth",   "WindowHeight",  "WindowMaximized", "Mem1ResetTime",
    "Mem1Reset",     "Mem1EpromType", "Mem1LogFile",     "Mem1Verify",
    "Mem1Filename",  "Mir1Reset",     "Mir1ResetTime",   "Mir1Log",
    "Mem2ResetTime", "Mem2Reset",     "Mem2EpromType",   "Mem2LogFile",
    "Mem2Verify",    "Mem2Filename",  "Mir2Reset",       "Mir2ResetTime",
    "Mir2Log"};

TEST_F(WindowTest, WindowHasItsFrameAndCaption) {
    Start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("MARBEK beta 0.4"));
    // The classic area, with the menu bar, the map and the status line
    // around it; the window starts at its least size and may grow.
    EXPECT_EQ(form->width(), 843);
    EXPECT_GT(form->height(), 574);
    EXPECT_EQ(form->size(), form->minimumSize());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(form->PageControl1->size(), QSize(817, 377));
    EXPECT_EQ(form->Panel1->size(), QSize(813, 162));
    // Every control sits inside the window.
    for (QWidget* control : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // geometry() is relative to the parent widget, so only direct children can be held against
        // the window's own rectangle.
        EXPECT_TRUE(form->rect().contains(control->geometry()))
            << control->objectName().toStdString();
    }
}

// Each control of the window: its object name, kind, text and hint.
struct ControlCase {
    // Used for the lookup by object name and as the test's name suffix, so renaming a control's
    // object breaks its row.
    const char* name;
    const char* metaClass; // the Qt class it is, or derives from
    const char* text;      // caption or text; nullptr: not checked
    const char* hint;      // tool tip; "" for none
};

void PrintTo(const ControlCase& c, std::ostream* out) {
    *out << c.name;
}

class ControlTable : public WindowTest, public testing::WithParamInterface<ControlCase> {};

// Gives the visible text of whichever widget kind it is handed; check boxes, push buttons and
// radio buttons all pass through the QAbstractButton branch. Other kinds, such as tables and the
// memo, give an empty string, and their rows in the table have a null text so that it is not
// compared.
QString TextOf(QObject* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    return {};
}

TEST_P(ControlTable, ControlIsThere) {
    Start();
    const ControlCase& c = GetParam();
    // The search covers the whole widget tree, so controls inside a page or group are found as
    // well as the window's direct children.
    auto* control = form->findChild<QWidget*>(QString::fromLatin1(c.name));
    // Has to stop the test here, because the next lines dereference the pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->inherits(c.metaClass)) << control->metaObject()->className();
    if (c.text != nullptr) {
        EXPECT_EQ(TextOf(control), QString::fromUtf8(c.text));
    }
    // Unlike the text, the hint is compared in every row, so a tool tip that appears where none is
    // expected fails too.
    EXPECT_EQ(control->toolTip(), QString::fromUtf8(c.hint));
}

// The values shown are those of a start without a settings file: "50" for the reset time, "2716"
// for the type and "0" for the offset.
INSTANTIATE_TEST_SUITE_P(
    Window, ControlTable,
    testing::Values(
        ControlCase{"PageControl1", "QTabWidget", nullptr, ""},
        ControlCase{"TabSheet1", "QWidget", nullptr, ""},
        ControlCase{"Label5", "QLabel", "Memory Buffer", ""},
        ControlCase{"StringGrid1", "QTableView", nullptr, ""},
        ControlCase{"MemoryRadioGroup", "QGroupBox", "Memory Image", ""},
        ControlCase{"GroupBoxOption", "QGroupBox", "ORBA Optionen", ""},
        ControlCase{"CheckBoxClearMemory", "QCheckBox", "Clear memory buffer when loading",
                    "The memory buffer is cleared when a new file is loaded."},
        ControlCase{"CheckBoxVerify", "QCheckBox", "ORBA Verify",
                    "additionally Verify after loading"},
        ControlCase{"CheckBox3", "QCheckBox", "Logfile", "Enable write Log File"},
        ControlCase{"CheckBoxReset", "QCheckBox", "Target Reset", ""},
        ControlCase{"EditResetTime", "QLineEdit", "50", "Value can be between 1 and 500"},
        ControlCase{"ComboBoxEprom", "QComboBox", "2716", "Eprom Type select"},
        ControlCase{"EditOffset", "QLineEdit", "0", "Offset Address for Binary File"},
        ControlCase{"StringGridUpdate", "QTableView", nullptr, ""},
        ControlCase{"Panel1", "QFrame", nullptr, ""},
        ControlCase{"Label3", "QLabel", "ORBA Info", ""},
        ControlCase{"Memo1", "QPlainTextEdit", nullptr, ""},
        ControlCase{"Label4", "QLabel", "COM Port", ""},
        ControlCase{"ComboPortBox", "QComboBox", "ORBA simulator", ""},
        ControlCase{"ButtonRefresh", "QPushButton", "R", "Refresh Interface"},
        ControlCase{"ConnectButton", "QPushButton", "Test ORBA Con", "Test ORBA"},
        ControlCase{"ButtonReset", "QPushButton", "Reset ORBA", "Reset ORBA"},
        ControlCase{"EditFileName", "QLineEdit", "", ""},
        ControlCase{"ButtonReloadFile", "QPushButton", "R", "Reload the last File"},
        ControlCase{"FileOpenButton", "QPushButton", "Open File", "Open File for Memory Image"},
        ControlCase{"ProgressBar1", "QProgressBar", nullptr, ""},
        ControlCase{"SendButton", "QPushButton", "Send ORBA",
                    "Send Data to ORBA ( Image1 or Image2 )"}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ControlsStartInTheirInitialStates) {
    Start();
    EXPECT_EQ(form->PageControl1->count(), 4);
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("EPROM-Emulator"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("RAM-Emulator"));
    EXPECT_EQ(form->PageControl1->tabText(2), QStringLiteral("Update-Firmware"));
    EXPECT_EQ(form->PageControl1->tabText(3), QStringLiteral("ORBA-Info"));
    EXPECT_EQ(form->PageControl1->currentIndex(), 0);
    EXPECT_TRUE(form->TabSheet1->isEnabled());
    EXPECT_FALSE(form->TabSheet2->isEnabled());
    EXPECT_FALSE(form->TabSheet3->isEnabled());
    EXPECT_FALSE(form->TabSheet4->isEnabled());

    ASSERT_EQ(form->MemoryRadioGroup->Count(), 4);
    EXPECT_EQ(form->MemoryRadioGroup->Button(0)->text(),
              QStringLiteral("Memory 0x0000 ... 0xFFFF"));
    EXPECT_EQ(form->MemoryRadioGroup->Button(1)->text(), QStringLiteral("Memory 0x10000 .. 1FFFF"));
    EXPECT_EQ(form->MemoryRadioGroup->Button(2)->text(),
              QStringLiteral("Switch Memory 64KB to 128KB"));
    EXPECT_EQ(form->MemoryRadioGroup->Button(3)->text(),
              QStringLiteral("Switch Memory 128KB to 64KB"));

    EXPECT_TRUE(form->CheckBoxClearMemory->isChecked());
    EXPECT_EQ(form->EditResetTime->maxLength(), 3);
    EXPECT_EQ(form->EditOffset->maxLength(), 6);
    QStringList types;
    for (int i = 0; i < form->ComboBoxEprom->count(); ++i) {
        types << form->ComboBoxEprom->itemText(i);
    }
    EXPECT_EQ(types, QStringList({"2716", "2732", "2764", "27128", "27256", "27512"}));
    EXPECT_EQ(form->ProgressBar1->palette().color(QPalette::Highlight), QColor(0, 255, 0));
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);

    const QString allSupported = QStringLiteral(
        "All supported files (*.hex *.ihx *.s19 *.s28 *.s37 *.srec *.mot *.elf *.out *.axf *.bin)");
    EXPECT_EQ(form->OpenHexFileDialog().nameFilters(),
              QStringList({allSupported, "Binary (*.bin)", "Hexfile (*.hex)", "Z8 Hexfile (*.ihx)",
                           "S-Record (*.s19 *.s28 *.s37 *.srec *.mot)", "ELF (*.elf *.out *.axf)",
                           "All files (*)"}));
    EXPECT_EQ(form->OpenHexFileDialog().selectedNameFilter(), allSupported);
    EXPECT_EQ(form->OpenHexFileDialog().fileMode(), QFileDialog::ExistingFile);

    EXPECT_EQ(form->FirmwareBuf().size(), 32768U);
    EXPECT_TRUE(std::all_of(form->FirmwareBuf().begin(), form->FirmwareBuf().end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(form->Timing().readIntervalTimeout, 1U);
    EXPECT_EQ(form->Timing().readTotalConstant, 10U);
    EXPECT_EQ(form->Timing().ackTimeout, 1500U);
}

TEST_F(WindowTest, ProgressBarIsLime) {
    Start();
    form->ProgressBar1->setValue(100);
    const QImage bar = form->ProgressBar1->grab().toImage();
    // Left of the middle, where the percentage is drawn.
    const QColor middle = bar.pixelColor(bar.width() / 8, bar.height() / 2);
    EXPECT_GT(middle.green(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.red(), 100) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 100) << middle.name().toStdString();
}

// Start-up from a settings file: what the selector, the records and the
// option controls show after the first activation.
struct StartCase {
    const char* name;
    const char* ini; // nullptr: no settings file
    int selector;
    // Equal to the selector in every row, -1 included: start-up applies the entry it selects.
    int lastApplied;
    // The number as stored, even where the type box has no entry for it, as with 0 and 9.
    std::uint32_t mem1Type;
    // Can differ from the file: activation with entry 0 puts 50 in place of a stored 999.
    std::int32_t mem1Time; // after activation
    const char* resetText;
    int comboIndex;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class StartFromSettings : public WindowTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartFromSettings, ShowsWhatTheFileHolds) {
    const StartCase& c = GetParam();
    if (c.ini != nullptr) {
        WriteSettings(c.ini);
    }
    Start();
    EXPECT_EQ(form->MemoryRadioGroup->ItemIndex(), c.selector);
    EXPECT_EQ(form->LastImageIndex(), c.lastApplied);
    EXPECT_EQ(Mem(1).EpromType, c.mem1Type);
    EXPECT_EQ(Mem(1).ResetTime, c.mem1Time);
    EXPECT_EQ(form->EditResetTime->text(), QString::fromLatin1(c.resetText));
    EXPECT_EQ(form->ComboBoxEprom->currentIndex(), c.comboIndex);
    // Nothing is loaded at start-up, whatever the file says.
    EXPECT_FALSE(form->ButtonReloadFile->isEnabled());
    // Both images are checked, whichever one is selected. Offsets 0 and 0xFFFF are the two ends of
    // a 64 KB buffer.
    for (const int image : {1, 2}) {
        EXPECT_EQ(Mem(image).ByteCount, 0U);
        EXPECT_EQ(Mem(image).EpromSize, 0U);
        EXPECT_EQ(Mem(image).Magic, kMemoryMagic);
        EXPECT_EQ(Byte(image, 0), 0xFF);
        EXPECT_EQ(Byte(image, 0xFFFF), 0xFF);
    }
    // A header row plus 65536 / 16 = 4096 data rows, so row 4096 is the last one and starts at
    // 0xFFF0.
    EXPECT_EQ(form->StringGrid1->GridRowCount(), 4097);
    EXPECT_EQ(form->StringGrid1->Cell(1, 1), kFFRow);
    EXPECT_EQ(form->StringGrid1->Cell(4, 4096), kDots);
    EXPECT_TRUE(errors.empty());
}

// Box=7 is cut down to the last entry, 3, while -3 becomes -1, no entry. Type 0 leaves the type
// box at index 0, but 9 clears it to -1. In the last row image 1 holds type 6, yet the box shows
// index 0: entry 1 is selected, so it displays image 2, whose type is the default 1.
INSTANTIATE_TEST_SUITE_P(
    Window, StartFromSettings,
    testing::Values(
        StartCase{"NoFile", nullptr, 0, 0, 1, 50, "50", 0},
        StartCase{"BoxSevenIsTheLastEntry", "[System]\nBox=7\n", 3, 3, 1, 50, "50", 0},
        StartCase{"BoxMinusThreeIsNoEntry", "[System]\nBox=-3\n", -1, -1, 1, 50, "50", 0},
        StartCase{"HexadecimalType", "[Memory1]\nMem1EpromType=0x3\n", 0, 0, 3, 50, "50", 2},
        StartCase{"LettersForATime", "[Memory1]\nMem1ResetTime=abc\n", 0, 0, 1, 50, "50", 0},
        StartCase{"TimeInRange", "[Memory1]\nMem1ResetTime=120\n", 0, 0, 1, 120, "120", 0},
        StartCase{"Time999ShowsAs50", "[Memory1]\nMem1ResetTime=999\n", 0, 0, 1, 50, "50", 0},
        StartCase{"TypeZeroKeepsTheBox", "[Memory1]\nMem1EpromType=0\n", 0, 0, 0, 50, "50", 0},
        StartCase{"TypeOutOfRangeSelectsNothing", "[Memory1]\nMem1EpromType=9\n", 0, 0, 9, 50, "50",
                  -1},
        StartCase{"CaseOfKeysDoesNotMatter", "[system]\nBOX=1\n[MEMORY1]\nmem1eprOMtype=6\n", 1, 1,
                  6, 50, "50", 0}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST_F(WindowTest, NoEntryLeavesTheControlsAndShowsImage2) {
    // The file holds non-default options for image 1, so controls that were filled in despite the
    // missing entry would be noticed.
    WriteSettings("[System]\nBox=-3\n[Memory1]\nMem1Verify=1\nMem1ResetTime=200\n");
    Start();
    // The option controls keep their initial states.
    EXPECT_FALSE(form->CheckBoxVerify->isChecked());
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("50"));
    // The record did take the stored value; only the transfer to the controls is left out.
    EXPECT_EQ(Mem(1).ResetTime, 200);
    // Image 2's buffer: load something there and activate again.
    form->Images().Buffer(2)[0] = 0x41;
    // Writing to the buffer does not repaint the dump; this call rebuilds it, and with no entry
    // selected it uses image 2.
    form->FormActivate();
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(3), QStringLiteral("41 "));
}

// Eats every activation of the window it watches, as a desktop without a
// window manager, or with focus-stealing prevention, never activates it.
class NoActivation final : public QObject {
  public:
    // Returning true stops the event before it reaches the window; all other events, the show
    // event among them, pass through.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        return event->type() == QEvent::WindowActivate;
    }
};

// The first showing brings the stored options and the dump, whether or not
// the window is ever activated; a later showing leaves them as they are.
class FirstShowing : public WindowTest {
  protected:
    void ExpectStoredOptionsShown(QObject* activationFilter);
};

// Create() is used in place of Start() so that the buffer can be marked and the filter installed
// before show(). A null filter leaves activation to the platform. Both callers must see the same
// result, which shows that the first showing is enough to fill the controls.
void FirstShowing::ExpectStoredOptionsShown(QObject* activationFilter) {
    WriteSettings(
        "[System]\nBox=1\n[Memory2]\nMem2Verify=1\nMem2LogFile=1\nMem2ResetTime=120\nMem2Reset=1\n"
        "Mem2EpromType=3\n");
    gui::TForm1& form = Create();
    // Box=1 selects image 2. Its buffer is otherwise all 0xFF, so a 42 in the dump proves that it
    // was drawn after this line.
    form.Images().Buffer(2)[0] = 0x42;
    if (activationFilter != nullptr) {
        // Must come before show(), which may activate the window at once.
        form.installEventFilter(activationFilter);
    }
    form.show();
    // Waits for exposure and not for activation, which the filter suppresses and some platforms
    // never deliver.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.LastImageIndex(), 1);
    EXPECT_TRUE(form.CheckBoxVerify->isChecked());
    EXPECT_TRUE(form.CheckBox3->isChecked());
    EXPECT_TRUE(form.CheckBoxReset->isChecked());
    EXPECT_EQ(form.EditResetTime->text(), QStringLiteral("120"));
    EXPECT_EQ(form.ComboBoxEprom->currentIndex(), 2);
    EXPECT_EQ(form.StringGrid1->Cell(1, 1).left(3), QStringLiteral("42 "));
    // A later showing is not a first one: the dump stays as the user left it.
    form.hide();
    // A value the dump has not shown yet: if the second showing rebuilt it, 43 would appear in
    // place of 42.
    form.Images().Buffer(2)[0] = 0x43;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.StringGrid1->Cell(1, 1).left(3), QStringLiteral("42 "));
}

TEST_F(FirstShowing, WithoutActivationShowsTheStoredOptions) {
    // This object is destroyed at the end of the test body, before the fixture's window; Qt then
    // removes it from the window's filters by itself.
    NoActivation filter;
    ExpectStoredOptionsShown(&filter);
}

// As the platform shows it: under the offscreen platform the window is
// activated at once; on an X server without a window manager (the Xvfb run
// of this case) nothing need ever activate it.
TEST_F(FirstShowing, OnThePlatformShowsTheStoredOptions) {
    ExpectStoredOptionsShown(nullptr);
}

TEST_F(WindowTest, StoredFileNameIsOfferedNotLoaded) {
    const std::string rom = dir.File("rom.hex");
    // Two data bytes at address 0, hence the byte count of 2 after the reload.
    WriteText(rom, HexRecord(0, {0x12, 0x34}) + kHexEnd);
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1Filename=" + rom + "\n");
    Start();
    EXPECT_EQ(form->EditFileName->text().toStdString(), rom);
    // A stored name is enough to enable the button; in the start cases above, which store none, it
    // stays disabled.
    EXPECT_TRUE(form->ButtonReloadFile->isEnabled());
    EXPECT_EQ(Mem(1).ByteCount, 0U);
    EXPECT_EQ(Byte(1, 0), 0xFF);
    // Reload right after start-up loads it.
    Click(form->ButtonReloadFile);
    EXPECT_EQ(Byte(1, 0), 0x12);
    EXPECT_EQ(Mem(1).ByteCount, 2U);
    // value(1) gives an empty string if the memo has fewer lines, so the check fails without an
    // index out of range.
    EXPECT_EQ(MemoLines().value(1), QStringLiteral("result 3"));
}

TEST_F(WindowTest, ReactivationWithASwitchEntryShowsItsImage) {
    WriteSettings("[System]\nBox=2\n");
    Start();
    // Different marks in the two buffers tell which image the dump is drawn from: entry 2 must
    // give 11, entry 3 must give 22.
    form->Images().Buffer(1)[0] = 0x11;
    form->Images().Buffer(2)[0] = 0x22;
    form->FormActivate();
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(2), QStringLiteral("11"));
    form->MemoryRadioGroup->SetItemIndex(3);
    form->FormActivate();
    EXPECT_EQ(form->StringGrid1->Cell(1, 1).left(2), QStringLiteral("22"));
}

TEST_F(WindowTest, CloseWritesItsKeysInOrder) {
    Start();
    // Selects image 2, so the changes below belong under the Mem2 keys while the Mem1 keys keep
    // their defaults.
    Click(form->MemoryRadioGroup->Button(1));
    Click(form->CheckBoxVerify);
    form->EditResetTime->setText(QStringLiteral("321"));
    ASSERT_TRUE(Close());
    const IniKeys keys = KeysOf(SettingsText());
    // Compares the full list, so a missing, extra or misplaced key fails.
    EXPECT_EQ(keys.order, kAllKeys);
    EXPECT_EQ(keys.values.at("Box"), "1");
    EXPECT_EQ(keys.values.at("Port"), "ORBA simulator");
    EXPECT_EQ(keys.values.at("Mem2Verify"), "1");
    EXPECT_EQ(keys.values.at("Mem2ResetTime"), "321");
    EXPECT_EQ(keys.values.at("Mem1Verify"), "0");
    EXPECT_EQ(keys.values.at("Mem1EpromType"), "1");
    EXPECT_EQ(keys.values.at("Mir2ResetTime"), "50");
    // An empty name is still written. at() throws for an absent key, so this also tells an empty
    // value from a missing line.
    EXPECT_EQ(keys.values.at("Mem1Filename"), "");
}

TEST_F(WindowTest, CloseKeepsForeignKeysAndComments) {
    // Theme is an unknown key within one of the window's own sections, and [Other] is a whole
    // section it does not use; both have to survive the rewrite.
    WriteSettings(
        "; my notes\n[System]\nBox=3\nTheme=dark\n[Memory1]\nMem1ResetTime=999\n[Other]\nx=1\n");
    Start();
    ASSERT_TRUE(Close());
    const std::string text = SettingsText();
    // Searched in the raw text because KeysOf() leaves comment lines out.
    EXPECT_NE(text.find("; my notes"), std::string::npos);
    const IniKeys keys = KeysOf(text);
    EXPECT_EQ(keys.values.at("Theme"), "dark");
    EXPECT_EQ(keys.values.at("x"), "1");
    EXPECT_EQ(keys.values.at("Box"), "3");
    // Entry 3 was shown, not entry 0: image 1's stored time goes back as it came.
    EXPECT_EQ(keys.values.at("Mem1ResetTime"), "999");
}

// The counterpart of the case above: entry 0 shows image 1, so its time passes through the edit
// field and returns as 50.
TEST_F(WindowTest, ResetTime999IsWrittenBackAs50) {
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1ResetTime=999\n");
    Start();
    ASSERT_TRUE(Close());
    EXPECT_EQ(KeysOf(SettingsText()).values.at("Mem1ResetTime"), "50");
}

TEST_F(WindowTest, StoredFileNamesSurviveARun) {
    // The space in the name checks that the value is written and read back whole.
    const std::string rom = dir.File("my rom.bin");
    WriteText(rom, "AB");
    Start();
    Open(rom);
    // Moves the selection to image 2, so image 1's name has to be saved from its record and not
    // just from the image on display.
    Click(form->MemoryRadioGroup->Button(1));
    ASSERT_TRUE(Close());
    // Destroys the first window; the next Start() builds a new one that knows the name only from
    // the settings file.
    form.reset();
    Start();
    EXPECT_EQ(Mem(1).FileName, rom);
    EXPECT_EQ(form->MemoryRadioGroup->ItemIndex(), 1);
}

// A settings file that cannot be written: the run's options are lost, the
// window closes, nothing is said.
struct UnwritableCase {
    const char* name;
    bool readOnlyFile; // else: a path whose folder is a regular file
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableSettings : public WindowTest, public testing::WithParamInterface<UnwritableCase> {};

// Both cases change options first, so there is something to save, and then expect the close to
// succeed without a message.
TEST_P(UnwritableSettings, CloseLosesTheRunSilently) {
    std::string before;
    if (GetParam().readOnlyFile) {
        before = "[System]\nBox=2\n";
        WriteSettings(before);
        // No write permission for anyone: left alone by root as well.
        ASSERT_EQ(::chmod(settingsPath.c_str(), 0444), 0);
    } else {
        // An ordinary file stands where the path needs a folder, so nothing can be created below
        // it, whatever the user's rights.
        WriteText(dir.File("plain"), "");
        settingsPath = dir.File("plain") + "/marbek.INI";
    }
    Start();
    Click(form->MemoryRadioGroup->Button(0));
    Click(form->CheckBox3);
    EXPECT_TRUE(Close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(errors.empty());
    if (GetParam().readOnlyFile) {
        EXPECT_EQ(SettingsText(), before);
    } else {
        // A path that runs through a regular file counts as not found here, so exists() returns
        // false and does not throw.
        EXPECT_FALSE(std::filesystem::exists(settingsPath));
    }
}

INSTANTIATE_TEST_SUITE_P(Window, UnwritableSettings,
                         testing::Values(UnwritableCase{"ReadOnlyFile", true},
                                         UnwritableCase{"FolderIsAFile", false}),
                         [](const testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WindowTest, UnreadableSettingsGiveDefaultsAndNoEntry) {
    // A folder where the file should be: it exists but cannot be read.
    std::filesystem::create_directory(settingsPath);
    Start();
    // Differs from a missing file, which selects entry 0: a path that exists but cannot be read
    // leaves no entry selected.
    EXPECT_EQ(form->MemoryRadioGroup->ItemIndex(), -1);
    // The records still get their defaults, so the window remains usable without its settings.
    EXPECT_EQ(Mem(1).EpromType, 1U);
    EXPECT_EQ(Mem(2).ResetTime, 50);
    EXPECT_TRUE(errors.empty());
    // The folder cannot be replaced by a settings file, and that must not keep the window from
    // closing.
    EXPECT_TRUE(Close());
}

} // namespace
} // namespace marbek::test
