// The map of the shown image, the menu bar and its keys, the recent files,
// About, the status line, and the values that follow one rule: the reset
// time, the port kept in the settings file.

#include "WindowFixture.h"
#include "app/ImageMap.h"
#include "core/Digits.h"
#include "core/ElfSymbols.h"
#include "gui/EpromComboBox.h"
#include "gui/HexDumpModel.h"
#include "gui/HexGrid.h"
#include "gui/ImageMapBar.h"
#include "gui/ImageMapStrip.h"
#include "gui/RadioGroup.h"
#include "gui/SystemPortFactory.h"
#include "gui/WindowMenus.h"
#include "support/ElfFiles.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolTip>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

using gui::ImageMapStrip;

// Drives the window as a user would, with clicks, keys and menu actions, and compares what it
// shows with the files and settings each test wrote beforehand. The usual path is to write a file,
// build the window with Start, load the file with Open, then read the map strip, the dump, the
// memo or the status line. Settings and a replaced port factory must be in place before the window
// is built. A send or connection test runs as a dialogue, so its results are read after
// WaitForDialogue. The last two tests build the window over SystemPortFactory, because the
// fixture's ports can't show how a real port choice is kept.
class MapAndMenus : public WindowTest {
  protected:
    // A file srec_cat makes from two binaries: 256 bytes at 0x0100 and 256
    // at 0x8000, as Intel HEX.
    std::string TwoRanges() {
        const std::string low = dir.File("low.bin");
        const std::string high = dir.File("high.bin");
        const std::string out = dir.File("two.hex");
        // Different first arguments give the two files different contents, so bytes that land in
        // the wrong range change the checksums. With 256 bytes each, the offsets give
        // 0x0100-0x01FF and 0x8000-0x80FF.
        WriteBytes(low, RandomBytes(1, 256));
        WriteBytes(high, RandomBytes(2, 256));
        const ProcessResult run = RunCommand(
            "srec_cat " + ShellQuote(low) + " -binary -offset 0x0100 " + ShellQuote(high) +
            " -binary -offset 0x8000 -o " + ShellQuote(out) + " -intel");
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. If srec_cat fails, the path is still returned and its error text is in
        // the message.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return out;
    }

    [[nodiscard]] ImageMapStrip* Strip() const { return form->MapBar->Strip; }

    // The dump's first shown row's address.
    [[nodiscard]] int TopAddress() const { return form->StringGrid1->rowAt(0) * 16; }

    [[nodiscard]] QString Status() const { return form->StatusLine->text(); }
};

// Keeps the map's order and drops blocks of other kinds, such as fill and overlap. A test can so
// compare the loaded data with a plain list of ranges and needn't spell out the gaps between them.
std::vector<AddressRange> DataRanges(const ImageMap& map) {
    std::vector<AddressRange> ranges;
    for (const MapBlock& block : map.blocks) {
        if (block.kind == MapBlockKind::Data) {
            ranges.push_back(block.range);
        }
    }
    return ranges;
}

TEST_F(MapAndMenus, MapShowsTheLoadedRangesAndClickScrollsTheDump) {
    const std::string file = TwoRanges();
    Start();
    // The type is picked before loading. Item 5 is large enough for the second range up to 0x80FF;
    // on a smaller EPROM that block would lie outside.
    PickEprom(5); // 27512
    Open(file);
    const ImageMap& map = Strip()->Map();
    EXPECT_EQ(DataRanges(map), (std::vector<AddressRange>{{0x0100, 0x01FF}, {0x8000, 0x80FF}}));
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(map.send.has_value());
    // One range from the first data byte to the last, with the gap between the two blocks
    // included: 0x80FF - 0x0100 + 1 = 0x8000 bytes, although the file holds just 512.
    EXPECT_EQ(*map.send, (AddressRange{0x0100, 0x80FF}));
    // The checksums of what a send transfers, as the memo's CRC16 line has it.
    EXPECT_EQ(form->MapBar->LabelChecksums->text().toStdString(), ChecksumText(map));
    // The map's sum and the memo's line must agree, so a change to the range that one of them
    // covers shows up here.
    EXPECT_TRUE(
        MemoLines().contains(QString::fromStdString("CRC16: " + HexText(map.sums->crc16, 4))));

    // A click on the map where 0x8000 is drawn scrolls the dump there.
    const int x = Strip()->XOf(0x8000) + 1;
    QTest::mouseClick(Strip(), Qt::LeftButton, {}, QPoint(x, Strip()->height() / 2));
    // The expected row comes from AddressAt, not from 0x8000, since one pixel stands for many
    // addresses. Masking the low four bits gives the start of the 16-byte row: 0x8012 would become
    // 0x8010.
    EXPECT_EQ(TopAddress(), static_cast<int>(Strip()->AddressAt(x) & ~0xFU));
    EXPECT_EQ(Strip()->ToolTipAt(x), QStringLiteral("0x8000-0x80FF data, 256 bytes"));
}

TEST_F(MapAndMenus, GoToFieldTakesAnAddressByCtrlG) {
    Start();
    // The key goes to the window, not to the field, so this also proves that the shortcut moves
    // the focus there.
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(form->MapBar->EditGoTo->hasFocus());
    // The field reads hex without a prefix. 0x1230 is a multiple of 16, so the top row's address
    // can equal it exactly.
    QTest::keyClicks(form->MapBar->EditGoTo, QStringLiteral("1230"));
    QTest::keyClick(form->MapBar->EditGoTo, Qt::Key_Return);
    EXPECT_EQ(TopAddress(), 0x1230);
    // Not an address of the image: the dump stays.
    form->MapBar->EditGoTo->setText(QStringLiteral("10000"));
    // 0x10000 is one past 0xFFFF, the nearest address that must be refused. The dump is still at
    // the row of the first jump, which shows that a refused address doesn't scroll to the top or
    // the end either.
    QTest::keyClick(form->MapBar->EditGoTo, Qt::Key_Return);
    EXPECT_EQ(TopAddress(), 0x1230);
}

TEST_F(MapAndMenus, ElfFilesSectionInTheToolTipAndItsSymbolsInGoTo) {
    // gcc's and ld's ROM, its code at 0x8000: a 2764 from base 0x8000.
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(CompileRomElf(dir, "gcc", "", elf), "");
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1EpromType=3\nMem1BaseAddress=0x8000\n");
    Start();
    Open(elf);
    EXPECT_TRUE(Strip()->ToolTipAt(0).contains(QStringLiteral("\nSection .text 0x0000-")))
        << Strip()->ToolTipAt(0).toStdString();
    const QPoint at(0, Strip()->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, Strip()->mapToGlobal(at));
    QApplication::sendEvent(Strip(), &help);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::text().isEmpty(); }, 2000));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("<br>Section .text 0x0000-")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();

    std::uint64_t mainAt = 0;
    for (const ElfSymbol& symbol : ReadElfSymbols(elf).symbols) {
        mainAt = symbol.name == "main" ? symbol.value - 0x8000 : mainAt;
    }
    ASSERT_GT(mainAt, 0x10U); // not on the first row, where the dump opens
    QLineEdit* field = form->MapBar->EditGoTo;
    const QString usualTip = field->toolTip();
    form->GoToAddress(0x1230);
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("main"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(TopAddress(), static_cast<int>(mainAt & ~0xFU));
    EXPECT_EQ(field->toolTip(), usualTip);

    // Data that runs in RAM is no address of the EPROM: red, the reason in
    // the tip, the dump stays; typing again puts the field back.
    field->setText(QStringLiteral("counter"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(TopAddress(), static_cast<int>(mainAt & ~0xFU));
    EXPECT_TRUE(field->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(field->toolTip(), QStringLiteral("counter lies at 0x0200, outside the EPROM (file "
                                               "addresses 0x8000-0x9FFF)"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->styleSheet(), QString());
    EXPECT_EQ(field->toolTip(), usualTip);
    // A bare word the file has no symbol for is read as hexadecimal digits.
    field->setText(QStringLiteral("beef"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(TopAddress(), 0xBEE0);
}

TEST_F(MapAndMenus, StrippedElfFileGoesToAddressesAndSaysWhyNotToNames) {
    const std::string elf = dir.File("rom.elf");
    ASSERT_EQ(CompileRomElf(dir, "gcc", "", elf), "");
    const std::string stripped = dir.File("stripped.elf");
    ASSERT_EQ(RunCommand("strip -o " + ShellQuote(stripped) + " " + ShellQuote(elf)).exitCode, 0);
    WriteSettings("[System]\nBox=0\n[Memory1]\nMem1EpromType=3\nMem1BaseAddress=0x8000\n");
    Start();
    Open(stripped);
    // The sections are still there; the symbols are not.
    EXPECT_TRUE(Strip()->ToolTipAt(0).contains(QStringLiteral("Section .text")));
    QLineEdit* field = form->MapBar->EditGoTo;
    field->setText(QStringLiteral("main"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(
        field->toolTip().endsWith(QStringLiteral("stripped.elf has no symbol table (stripped)")))
        << field->toolTip().toStdString();
    field->setText(QStringLiteral("0x1230"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(TopAddress(), 0x1230);
}

TEST_F(MapAndMenus, MapMarksOverlapsAndWhatLiesAboveTheEprom) {
    // 0x0010..0x0013 written twice with other values; a 2716 ends at 0x07FF.
    const std::string file = dir.File("twice.hex");
    // The second record must differ from the first to count as an overlap here. The 32 bytes at
    // 0x0900 lie wholly above 0x07FF, so that block isn't split at the EPROM's end.
    WriteText(file, HexRecord(0x0010, {1, 2, 3, 4}) + HexRecord(0x0010, {5, 6, 7, 8}) +
                        HexRecord(0x0900, Bytes(32, 0x42)) + kHexEnd);
    Start();
    PickEprom(0);
    Open(file);
    const ImageMap& map = Strip()->Map();
    const MapBlock* twice = BlockAt(map, 0x0010);
    // BlockAt returns null for an address that no block covers, so the pointer is checked before
    // it is used.
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->kind, MapBlockKind::Overlap);
    // The overlap is just the four bytes written twice, 0x0010 + 4 - 1 = 0x0013.
    EXPECT_EQ(twice->range, (AddressRange{0x0010, 0x0013}));
    const MapBlock* above = BlockAt(map, 0x0900);
    ASSERT_NE(above, nullptr);
    // Lying outside is a flag beside the kind: the block remains data and is only marked.
    EXPECT_EQ(above->kind, MapBlockKind::Data);
    EXPECT_TRUE(above->outside);
    // Another type moves the EPROM's end: the map follows at once.
    PickEprom(5);
    // The map is fetched again after the pick, because blocks found earlier may belong to the map
    // before the change. The file isn't loaded again; the new type alone clears the mark.
    EXPECT_FALSE(BlockAt(Strip()->Map(), 0x0900)->outside);
    // The other image has a map of its own.
    Click(form->MemoryRadioGroup->Button(1));
    // Entry index 1 shows image 2. Nothing was loaded there, so its map must have fill blocks and
    // neither the data nor the overlap of image 1.
    EXPECT_EQ(form->ShownImage(), 2);
    for (const MapBlock& block : Strip()->Map().blocks) {
        EXPECT_EQ(block.kind, MapBlockKind::FillFF);
    }
}

// A 6502 ROM for 0xE000-0xFFFF made by srec_cat, loaded as a 2764 without a
// base: the data lies above the EPROM, and the load warns.
std::string Rom6502(TempDir& dir) {
    const std::string bin = dir.File("rom6502.bin");
    const std::string hex = dir.File("rom6502.hex");
    WriteBytes(bin, RandomBytes(3, 0x2000));
    const ProcessResult run =
        RunCommand("srec_cat " + ShellQuote(bin) + " -binary -offset 0xE000 -o " + ShellQuote(hex) +
                   " -intel");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return hex;
}

TEST_F(MapAndMenus, OpenShowsTheFirstRowThatHoldsDataAndReloadKeepsTheRow) {
    const std::string rom = Rom6502(dir);
    WriteSettings("[Memory1]\nMem1EpromType=3\n"); // 2764
    Start();
    Open(rom);
    EXPECT_EQ(Mem(1).StartAddress, 0xE000U);
    EXPECT_EQ(TopAddress(), 0xE000);
    EXPECT_EQ(form->StringGrid1->Cell(0, form->StringGrid1->rowAt(0) + 1), QStringLiteral("0E000"));
    // A reload shows the rows the user went to, not the first one again.
    form->GoToAddress(0xF000);
    Click(form->ButtonReloadFile);
    EXPECT_EQ(TopAddress(), 0xF000);
    // A file of data low down opens at its own first row.
    const std::string low = dir.File("low.hex");
    WriteText(low, HexRecord(0x0120, {1, 2, 3}) + kHexEnd);
    Open(low);
    EXPECT_EQ(TopAddress(), 0x0120);
}

TEST_F(MapAndMenus, FileNamedAtStartOpensAtItsFirstRow) {
    const std::string rom = Rom6502(dir);
    WriteSettings("[Memory1]\nMem1EpromType=6\n"); // 27512: no warning either
    Create();
    form->OpenAtStart(QString::fromStdString(rom));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    EXPECT_EQ(TopAddress(), 0xE000);
}

TEST_F(MapAndMenus, MapsToolTipNamesTheBlockAboveALegendOfEveryColour) {
    const std::string rom = Rom6502(dir);
    Start();
    PickEprom(2); // 2764
    Open(rom);
    const QString legend = ImageMapStrip::LegendText();
    for (const char* meaning : {"data", "0xFF", "0x00", "written twice", "outside the EPROM",
                                "the span a send transfers", "the rows the dump shows"}) {
        EXPECT_TRUE(legend.contains(QString::fromLatin1(meaning))) << meaning;
    }
    for (const QColor& colour : {ImageMapStrip::KindColour(MapBlockKind::Data, false),
                                 ImageMapStrip::KindColour(MapBlockKind::FillFF, false),
                                 ImageMapStrip::KindColour(MapBlockKind::Fill00, false),
                                 ImageMapStrip::KindColour(MapBlockKind::Overlap, false),
                                 ImageMapStrip::KindColour(MapBlockKind::Data, true)}) {
        EXPECT_TRUE(legend.contains(colour.name())) << colour.name().toStdString();
    }
    // The tip the pointer gets over the data above the EPROM.
    const QPoint at(Strip()->XOf(0xF000), Strip()->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, Strip()->mapToGlobal(at));
    QApplication::sendEvent(Strip(), &help);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::text().isEmpty(); }, 2000));
    EXPECT_TRUE(QToolTip::text().contains(Strip()->ToolTipAt(at.x())))
        << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("above the EPROM")));
    EXPECT_TRUE(QToolTip::text().contains(legend));
    QToolTip::hideText();
}

TEST_F(MapAndMenus, LoadWithAWarningShowsItInTheStatusLineAndTheMemoWrapsIt) {
    const std::string rom = Rom6502(dir);
    Start();
    PickEprom(2); // 2764
    Open(rom);
    const QString warning = MemoLines().back();
    ASSERT_TRUE(warning.startsWith(QStringLiteral("Warning: data at 0xE000-0xFFFF lies above")))
        << warning.toStdString();
    // The status line leads with the warning, in the warning colour, and its
    // tool tip holds all of it.
    EXPECT_EQ(Status(), QStringLiteral("rom6502.hex: ") + warning);
    EXPECT_EQ(form->StatusLine->toolTip(), Status());
    const QColor colour = form->StatusLine->palette().color(QPalette::WindowText);
    EXPECT_NE(colour, QGuiApplication::palette().color(QPalette::WindowText));
    EXPECT_NE(colour, QColor(192, 0, 0)) << "a warning, not a failure";
    EXPECT_GT(colour.red(), colour.blue());

    // Longer than the memo is wide, the warning wraps: every part of it is
    // within the memo's width, and there is nothing to scroll sideways.
    QPlainTextEdit& memo = *form->Memo1;
    ASSERT_GT(memo.fontMetrics().horizontalAdvance(warning), memo.viewport()->width());
    const QTextBlock block = memo.document()->lastBlock();
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_GT(block.layout()->lineCount(), 1);
    for (int line = 0; line < block.layout()->lineCount(); ++line) {
        EXPECT_LE(block.layout()->lineAt(line).naturalTextWidth(), memo.viewport()->width());
    }
    EXPECT_EQ(memo.horizontalScrollBar()->maximum(), 0);

    // A good load without warnings is back to the plain colour.
    const std::string low = dir.File("low.hex");
    WriteText(low, HexRecord(0x0120, {1, 2, 3}) + kHexEnd);
    Open(low);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("low.hex: 3 bytes loaded")));
    EXPECT_EQ(form->StatusLine->palette().color(QPalette::WindowText),
              QGuiApplication::palette().color(QPalette::WindowText));
}

TEST_F(MapAndMenus, MenuItemsFollowTheirButtonsAndHaveTheirKeys) {
    Start();
    gui::WindowMenus& menus = *form->Menus;
    struct KeyCase {
        QAction* action;
        QKeySequence key;
    };
    // The keys are compared as QKeySequence values, so the test doesn't depend on how a platform
    // writes them in the menu.
    const KeyCase keys[] = {
        {menus.ActionOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {menus.ActionReload, QKeySequence(Qt::Key_F5)},
        {menus.ActionQuit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {menus.ActionSend, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        {menus.ActionStop, QKeySequence(Qt::Key_Escape)},
    };
    for (const KeyCase& k : keys) {
        // The action's object name is in the message, since the loop would otherwise not tell
        // which row failed.
        EXPECT_EQ(k.action->shortcut(), k.key) << k.action->objectName().toStdString();
    }
    // The state right after the start: Open can be used, while Reload lacks a file and Stop lacks
    // a running dialogue.
    EXPECT_TRUE(menus.ActionOpen->isEnabled());
    EXPECT_FALSE(menus.ActionReload->isEnabled()) << "no file yet, as the button";
    EXPECT_FALSE(menus.ActionStop->isEnabled());
    // A switch entry has no file: Open goes off with its button.
    Click(form->MemoryRadioGroup->Button(2));
    EXPECT_FALSE(menus.ActionOpen->isEnabled());
    // Action and button are checked together, because they must not drift apart when an entry is
    // applied.
    EXPECT_FALSE(form->FileOpenButton->isEnabled());
}

TEST_F(MapAndMenus, KeysOpenReloadSendAndStop) {
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0x0000, {1, 2, 3, 4}) + kHexEnd);
    Start();
    // The path that the file dialog hands back, so it must be set before Ctrl+O opens that dialog.
    chosen = QString::fromStdString(rom);
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Byte(1, 0), 1);
    // Reload goes on with its button: when the entry is shown with its file.
    EXPECT_FALSE(form->Menus->ActionReload->isEnabled());
    // Going to the second entry and back applies the first one again, now with a file in its
    // record. That is what turns Reload on; loading the file alone didn't.
    Click(form->MemoryRadioGroup->Button(1));
    Click(form->MemoryRadioGroup->Button(0));
    ASSERT_TRUE(form->Menus->ActionReload->isEnabled());
    // Spoils the loaded byte directly in image 1's buffer. Without this the value 1 would be there
    // anyway and F5 could do nothing unnoticed.
    form->Images().Buffer(1)[0] = 0x77;
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(Byte(1, 0), 1) << "reloaded";

    // Ctrl+Return sends; while the port waits at the gate, Send is off and
    // Esc stops the dialogue.
    ports->openGate.Close();
    // The gate was closed first, so the dialogue is held while its port opens and the states below
    // can be read without a race.
    QTest::keyClick(form.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(form->DialogueRunning());
    EXPECT_FALSE(form->Menus->ActionSend->isEnabled());
    EXPECT_TRUE(form->Menus->ActionStop->isEnabled());
    EXPECT_FALSE(form->Menus->ActionTest->isEnabled());
    // Esc comes while the gate is still closed, so the cancel is already pending when the port
    // gets on. The gate must then open, or the wait below would have no end of the dialogue to
    // see.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    ports->openGate.Open();
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_TRUE(MemoLines().contains(QStringLiteral("Transfer cancelled")));
    EXPECT_EQ(Status(), QStringLiteral("Send cancelled"));
    // Once the dialogue has ended, Send and Stop swap back to their idle states.
    EXPECT_TRUE(form->Menus->ActionSend->isEnabled());
    EXPECT_FALSE(form->Menus->ActionStop->isEnabled());
}

TEST_F(MapAndMenus, RecentFilesKeepTheLastEightNewestFirst) {
    Start();
    std::vector<std::string> files;
    // Nine files for a list of eight, so that one must fall out. File i has its single byte at
    // address i, which later tells from the buffer which file was loaded.
    for (int i = 0; i < 9; ++i) {
        files.push_back(dir.File("rom" + std::to_string(i) + ".hex"));
        WriteText(files.back(), HexRecord(static_cast<std::uint16_t>(i), {0x10}) + kHexEnd);
        Open(files.back());
    }
    Open(files[3]); // again: to the top, not twice
    // The order after the reopening is rom3, rom8, rom7, rom6, rom5, rom4, rom2, rom1. The loop
    // ends at 1 because rom0, the oldest, has dropped out, and skips 3 because that file is
    // already in front.
    QStringList expected{QString::fromStdString(files[3])};
    for (int i = 8; i >= 1; --i) {
        if (i != 3) {
            expected.push_back(QString::fromStdString(files[static_cast<std::size_t>(i)]));
        }
    }
    EXPECT_EQ(form->RecentFiles(), expected);
    EXPECT_EQ(form->Menus->MenuRecent->actions().size(), 8);

    // Chosen from the menu: opened as Open File opens it.
    form->Menus->MenuRecent->actions().at(3)->trigger(); // rom6.hex
    // Index 3 of the old order is rom6, and choosing it moves it to the front like a normal open.
    EXPECT_EQ(form->RecentFiles().front(), expected.at(3));
    EXPECT_EQ(Byte(1, 6), 0x10);

    // Kept in the settings file for the next start.
    ASSERT_TRUE(Close());
    // Copied before the window is destroyed; the new window must then get the same order from the
    // settings file.
    const QStringList kept = form->RecentFiles();
    form.reset();
    Start();
    EXPECT_EQ(form->RecentFiles(), kept);

    // One that has gone: Open File's error, and it is offered no more.
    std::filesystem::remove(files[8]);
    // The menu is read again here, since these actions belong to the new window. The removed file
    // is looked up by the path in the action's data, because its position changed with the earlier
    // choices.
    const QList<QAction*> entries = form->Menus->MenuRecent->actions();
    const auto gone = std::find_if(entries.begin(), entries.end(), [&](QAction* a) {
        return a->data().toString().toStdString() == files[8];
    });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(gone, entries.end());
    (*gone)->trigger();
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("File does not exist.")});
    EXPECT_FALSE(form->RecentFiles().contains(QString::fromStdString(files[8])));
}

TEST_F(MapAndMenus, AboutNamesVersionLicenceAndSettingsFile) {
    Start();
    form->Menus->ActionAbout->trigger();
    // Found by its object name while it is still open: the trigger returns without waiting for the
    // box to be closed, otherwise the test would hang here.
    auto* box = form->findChild<QMessageBox*>(QStringLiteral("AboutBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("MARBEK ")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("MIT License")));
    EXPECT_TRUE(box->text().contains(QString::fromStdString(settingsPath)));
    box->close();
}

TEST_F(MapAndMenus, StatusLineSaysHowTheLastCommandEnded) {
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0x0010, {0xDE, 0xAD, 0xBE, 0xEF}) + kHexEnd);
    Start();
    Open(rom);
    // The same CRC is expected after loading and after sending, so it is taken once from image 1's
    // record as four hex digits.
    const QString crc = QString::fromStdString(HexText(Mem(1).Crc16, 4));
    EXPECT_EQ(Status(), QStringLiteral("rom.hex: 4 bytes loaded, CRC16 ") + crc);
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    // The duration differs from run to run, so the texts before and after it are checked
    // separately.
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Sent 4 bytes in "))) << Status().toStdString();
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" ms, CRC16 ") + crc)) << Status().toStdString();
    Click(form->ConnectButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(Status(), QStringLiteral("Connection test ok"));

    const std::string bad = dir.File("bad.hex");
    WriteText(bad, ":10zz\n");
    Open(bad);
    // The command line's words: the line and what is wrong with it.
    EXPECT_TRUE(Status().startsWith(QStringLiteral("bad.hex: bad record in line 1: ")))
        << Status().toStdString();
}

TEST_F(MapAndMenus, StatusLineOfAFailedSendIsTheCommandLinesWords) {
    // Replaced before Start, because the window is built over these ports. The simulated box
    // answers the command 'D' with a NAK, so the send fails in the dialogue and not at opening the
    // port.
    ports = std::make_shared<TestPorts>(
        sim::BoxOptions{.faults = {sim::BoxFault{.kind = sim::FaultKind::Nak, .command = 'D'}}});
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0x0010, {1}) + kHexEnd);
    Start();
    Open(rom);
    const QStringList memoBefore = MemoLines();
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(Status(), QStringLiteral("command 'D' was not acknowledged (NAK)"));
    // A failure is also shown by colour. It is compared with the application's palette and not
    // with a fixed colour, so the test holds under other themes.
    EXPECT_NE(form->StatusLine->palette().color(QPalette::WindowText),
              QGuiApplication::palette().color(QPalette::WindowText));
    // The memo has its lines as before, the status line adds none.
    EXPECT_TRUE(
        MemoLines().contains(QStringLiteral("Error COMPORT: [0x60200211] - Receive NACK.")));
}

TEST_F(MapAndMenus, ResetTimeFieldRefusesTimesPastTheRangeAndSendRefusesOthers) {
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0x0010, {1}) + kHexEnd);
    Start();
    Open(rom);
    // The old text is selected so that the first key replaces it; otherwise the digits would be
    // added to the value already there.
    form->EditResetTime->selectAll();
    QTest::keyClicks(form->EditResetTime, QStringLiteral("999"));
    // The check runs on each key: 9 and 99 are within 500, 999 is not, so the last key has no
    // effect.
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("99")) << "the third 9 is refused";
    form->EditResetTime->selectAll();
    QTest::keyClicks(form->EditResetTime, QStringLiteral("500"));
    EXPECT_EQ(form->EditResetTime->text(), QStringLiteral("500"));

    // 0 can be typed on the way to a number, but it is no time to send.
    form->EditResetTime->setText(QStringLiteral("0"));
    // The reset is ticked so that the send needs the time. The text was set before, so the tick
    // meets the 0 as well.
    Click(form->CheckBoxReset);
    Click(form->SendButton);
    EXPECT_FALSE(form->DialogueRunning());
    // The refusal comes before a port is made, so a bad time never reaches the box.
    EXPECT_EQ(ports->portsMade.load(), 0);
    EXPECT_EQ(errors,
              std::vector<QString>{QStringLiteral("'0' is not a reset time of 1 to 500 ms")});
    // The message box and the status line carry the same words.
    EXPECT_EQ(Status(), errors.front());
}

TEST_F(MapAndMenus, SimulatorOnlyPortIsNotKept) {
    WriteSettings("[System]\nPort=/dev/ttyS3\n");
    // The simulated box and no serial port.
    gui::SystemPortFactory::Options options;
    // An engaged simulator option offers the simulated box in the list, and the lister below
    // reports no serial ports beside it.
    options.simulator.emplace();
    options.listPorts = [] { return std::vector<SerialPortDetails>{}; };
    auto simulator = std::make_shared<gui::SystemPortFactory>(std::move(options));
    ports.reset();
    gui::FormServices services;
    services.settingsPath = settingsPath;
    services.ports = simulator;
    services.showError = [this](QWidget*, const QString& message) { errors.push_back(message); };
    {
        // The window has its own scope, so it is closed and destroyed before the settings file is
        // read.
        gui::TForm1 window(services);
        window.ComboPortBox->setCurrentIndex(
            window.ComboPortBox->findData(QString::fromLatin1(gui::kSimulatorPortName)));
        // Fatal, because without the simulator really chosen the check of the stored port would
        // prove nothing.
        ASSERT_EQ(window.CurrentPortDevice(), QString::fromLatin1(gui::kSimulatorPortName));
        ASSERT_TRUE(window.close());
    }
    // Choosing the simulator must leave the serial port stored earlier as it was, so the next
    // start still knows it.
    EXPECT_NE(SettingsText().find("Port=/dev/ttyS3\n"), std::string::npos) << SettingsText();
}

TEST_F(MapAndMenus, StoredPortThatIsGoneIsShownAbsentAndNamedByTheSend) {
    // A path in the test's own directory that is never created. Opening it therefore fails with
    // "No such file or directory" on any machine, whatever devices are plugged in.
    const std::string device = dir.File("ttyUSB9");
    WriteSettings("[System]\nPort=" + device + "\n");
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0x0010, {1}) + kHexEnd);
    ports.reset();
    gui::FormServices services;
    services.settingsPath = settingsPath;
    services.ports = std::make_shared<gui::SystemPortFactory>();
    services.chooseFile = [this](QFileDialog&) { return chosen; };
    services.showError = [this](QWidget*, const QString& message) { errors.push_back(message); };
    form = std::make_unique<gui::TForm1>(services);
    form->show();
    const QString shown = QString::fromStdString(device) + QStringLiteral(" (absent)");
    EXPECT_EQ(form->ComboPortBox->currentText(), shown);
    // The " (absent)" mark is for display. The device name used for the send and for the settings
    // must be without it.
    EXPECT_EQ(form->CurrentPortDevice().toStdString(), device);
    Open(rom);
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    // The failure comes from really opening the device, so the absent mark doesn't block the send
    // beforehand.
    EXPECT_EQ(Status().toStdString(), "cannot open " + device + ": No such file or directory");
    ASSERT_TRUE(Close());
    EXPECT_NE(SettingsText().find("Port=" + device + "\n"), std::string::npos)
        << "still the choice";
}

} // namespace
} // namespace marbek::test
