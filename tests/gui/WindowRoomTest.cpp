// The window as it grows, where it comes back on the desktop, and files
// dropped on it. The tests named *UnderX also run on a real X server
// (under_xvfb.sh), where the size is the one the server gives.

#include "WindowFixture.h"
#include "gui/GrowingLayout.h"
#include "gui/HexDumpModel.h"
#include "gui/HexGrid.h"
#include "gui/ImageMapBar.h"
#include "gui/RadioGroup.h"
#include "gui/WindowPlacement.h"

#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>
#include <map>

namespace marbek::test {
namespace {

// Rows of the dump that can be seen whole.
int ShownRows(const gui::HexGrid& grid) {
    return grid.viewport()->height() / gui::HexGrid::kRowHeight;
}

// Lines of the memo that can be seen whole.
int ShownLines(const QPlainTextEdit& memo) {
    return memo.viewport()->height() / memo.fontMetrics().lineSpacing();
}

// Where each control sits inside the window, by object name.
std::map<QString, QRect> Places(const QWidget& window) {
    std::map<QString, QRect> places;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->objectName().isEmpty() && control->isVisibleTo(&window)) {
            places[control->objectName()] =
                QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
        }
    }
    return places;
}

// Resizes the window and waits until it has the size (a real X server
// answers later than the call).
bool ResizeTo(QWidget& window, QSize size) {
    window.resize(size);
    return QTest::qWaitFor([&] { return window.size() == size; }, 5000);
}

TEST_F(WindowTest, RoomUnderX_DumpAndMemoTakeTheRoomTheRestKeepsItsSize) {
    Start();
    const QSize first = form->size();
    EXPECT_EQ(form->minimumSize(), first) << "the first size is the least";
    EXPECT_GT(form->maximumSize().width(), first.width());
    EXPECT_GT(form->maximumSize().height(), first.height());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    const auto before = Places(*form);
    const int rows = ShownRows(*form->StringGrid1);
    const int lines = ShownLines(*form->Memo1);

    const QSize larger = first + QSize(150, 200);
    ASSERT_TRUE(ResizeTo(*form, larger)) << form->size().width() << "x" << form->size().height();
    QApplication::processEvents();
    const auto after = Places(*form);

    EXPECT_GT(ShownRows(*form->StringGrid1), rows + 5);
    EXPECT_GT(ShownLines(*form->Memo1), lines + 3);
    EXPECT_EQ(after.at("Memo1").width(), before.at("Memo1").width() + 150);
    // The option panel and the buttons keep their size; the panel's right
    // column follows the window's right edge.
    for (const char* same : {"MemoryRadioGroup", "GroupBoxOption", "CheckBoxReset", "EditResetTime",
                             "SendButton", "ConnectButton", "ButtonReset", "FileOpenButton",
                             "ButtonRefresh", "ComboPortBox", "EditFileName", "ProgressBar1"}) {
        EXPECT_EQ(after.at(same).size(), before.at(same).size()) << same;
    }
    EXPECT_EQ(after.at("MemoryRadioGroup").topLeft(), before.at("MemoryRadioGroup").topLeft());
    EXPECT_EQ(after.at("SendButton").right(), before.at("SendButton").right() + 150);
    EXPECT_EQ(after.at("StatusLine").bottom(), form->height() - 1) << "at the foot";
    EXPECT_EQ(after.at("ImageMapStrip").width(), before.at("ImageMapStrip").width() + 150);
    // Nothing overlaps the controls it did not overlap before.
    EXPECT_FALSE(after.at("PageControl1").intersects(after.at("Panel1")));
    EXPECT_FALSE(after.at("ImageMapBar").intersects(after.at("PageControl1")));

    // Back to the first size: every control where it was.
    ASSERT_TRUE(ResizeTo(*form, first));
    QApplication::processEvents();
    EXPECT_EQ(Places(*form), before);
}

// Wide enough, the panel stands beside the page control: the dump takes the
// whole height with its columns as they were, the memo the rest of the width
// and height; no large empty area is left beside the grid.
TEST_F(WindowTest, RoomUnderX_WideWindowPutsThePanelBesideTheDump) {
    Start();
    const QSize first = form->size();
    const auto before = Places(*form);
    const int rows = ShownRows(*form->StringGrid1);
    const int lines = ShownLines(*form->Memo1);

    const QSize wide(1400, first.height() + 160);
    ASSERT_TRUE(ResizeTo(*form, wide)) << form->size().width() << "x" << form->size().height();
    QApplication::processEvents();
    const auto after = Places(*form);

    // The grid: its columns and its width as they were, many more rows.
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(form->StringGrid1->columnWidth(column),
                  gui::HexGrid::kColumnWidths.at(static_cast<std::size_t>(column)));
    }
    EXPECT_EQ(after.at("StringGrid1").width(), before.at("StringGrid1").width());
    EXPECT_GT(ShownRows(*form->StringGrid1), rows + 15);
    // The page control from the map to the status line; the panel beside
    // it to the window's right edge, as high as the page.
    const QRect page = after.at("PageControl1");
    const QRect panel = after.at("Panel1");
    EXPECT_EQ(page.width(), before.at("PageControl1").width());
    EXPECT_LE(after.at("StatusLine").top() - page.bottom(), 20);
    EXPECT_GT(panel.left(), page.right());
    EXPECT_LE(panel.left() - page.right(), 10) << "nothing empty between the page and the panel";
    EXPECT_GE(panel.right(), wide.width() - 20);
    EXPECT_EQ(panel.top(), page.top());
    EXPECT_EQ(panel.bottom(), page.bottom());
    // The memo: wider and much taller than it was, below the port and file
    // rows, which keep their sizes and do not overlap it.
    const QRect memo = after.at("Memo1");
    EXPECT_GE(memo.width(), before.at("Memo1").width() - 170);
    EXPECT_GE(memo.right(), panel.right() - 20);
    EXPECT_GT(ShownLines(*form->Memo1), lines + 10);
    for (const char* control :
         {"ComboPortBox", "ButtonRefresh", "ConnectButton", "ButtonReset", "EditFileName",
          "ButtonReloadFile", "FileOpenButton", "ProgressBar1", "SendButton", "Label4"}) {
        EXPECT_EQ(after.at(control).size(), before.at(control).size()) << control;
        EXPECT_TRUE(panel.contains(after.at(control))) << control;
        EXPECT_FALSE(after.at(control).intersects(memo)) << control;
        EXPECT_FALSE(after.at(control).intersects(after.at("Label3"))) << control;
    }
    EXPECT_LT(after.at("Label3").bottom(), memo.top());
    // The option column where it was, beside the grid.
    EXPECT_EQ(after.at("MemoryRadioGroup"), before.at("MemoryRadioGroup"));
    EXPECT_EQ(after.at("GroupBoxOption"), before.at("GroupBoxOption"));
    EXPECT_EQ(after.at("ImageMapStrip").width(),
              before.at("ImageMapStrip").width() + 1400 - first.width());

    // Back to the first size: every control where it was.
    ASSERT_TRUE(ResizeTo(*form, first));
    QApplication::processEvents();
    EXPECT_EQ(Places(*form), before);
}

// Maximised on a full HD screen (the offscreen platform with the screen of
// wide-screen.json: gui/Maximised_OnAWideScreen): the whole screen is used,
// the panel beside the dump, and the grid is as narrow as its columns.
TEST_F(WindowTest, MaximisedOnAWideScreen_EveryPartUsesTheRoom) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (screen.width() < 1900) {
        GTEST_SKIP() << "needs the wide screen that gui/Maximised_OnAWideScreen gives";
    }
    Start();
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == screen.size(); }, 5000));
    QApplication::processEvents();
    const auto places = Places(*form);
    const QRect page = places.at("PageControl1");
    const QRect panel = places.at("Panel1");
    EXPECT_EQ(places.at("StringGrid1").width(), form->StringGrid1->FullWidth());
    EXPECT_GT(ShownRows(*form->StringGrid1), 45);
    EXPECT_GT(panel.left(), page.right());
    EXPECT_GE(panel.right(), screen.width() - 20);
    EXPECT_GE(places.at("Memo1").width(), 1000);
    EXPECT_GT(ShownLines(*form->Memo1), 30);
    EXPECT_GE(places.at("ImageMapBar").right(), screen.width() - 20);
    EXPECT_GE(places.at("StatusLine").width(), screen.width() - 1);
}

TEST(WindowPlacement, ComesBackWhereItWasOnAScreenThatExists) {
    const QSize minimum(800, 600);
    const QList<QRect> twoScreens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        const char* name;
        QRect stored;
        QList<QRect> screens;
        QRect placed;
    };
    const Case cases[] = {
        {"as it was", {100, 50, 1000, 700}, twoScreens, {100, 50, 1000, 700}},
        {"on the second screen", {2000, 10, 900, 700}, twoScreens, {2000, 10, 900, 700}},
        {"partly off the right edge, title still there",
         {1800, 100, 900, 700},
         {QRect(0, 0, 1920, 1080)},
         {1800, 100, 900, 700}},
        // The second screen is gone: centred on the first.
        {"screen gone", {2000, 10, 900, 700}, {QRect(0, 0, 1920, 1080)}, {510, 190, 900, 700}},
        {"title above the screen", {100, -300, 900, 700}, twoScreens, {510, 190, 900, 700}},
        // Larger than the screen now: as large as it, and never below the least size.
        {"larger than the screen", {0, 0, 3000, 2000}, twoScreens, {0, 0, 1920, 1080}},
        {"a small screen", {0, 0, 1000, 700}, {QRect(0, 0, 640, 480)}, {0, 0, 800, 600}},
        {"no screen at all", {5, 6, 700, 500}, {}, {5, 6, 800, 600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gui::PlaceOnScreens(c.stored, c.screens, minimum), c.placed) << c.name;
    }
}

// The keys of [System] that a close wrote, by name.
std::map<std::string, std::string> SystemKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    for (const std::string& line : Lines(text)) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            keys.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return keys;
}

TEST_F(WindowTest, PlaceIsKeptInTheSettingsFileAndComesBack) {
    Start();
    // The least size fits no screen of the offscreen platform either, so it
    // comes back unchanged.
    const QSize least = form->minimumSize();
    form->setGeometry(QRect(QPoint(30, 40), least));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->geometry().topLeft() == QPoint(30, 40); }));
    ASSERT_TRUE(Close());
    const auto keys = SystemKeys(SettingsText());
    EXPECT_EQ(keys.at("WindowX"), "30");
    EXPECT_EQ(keys.at("WindowY"), "40");
    EXPECT_EQ(keys.at("WindowWidth"), std::to_string(least.width()));
    EXPECT_EQ(keys.at("WindowHeight"), std::to_string(least.height()));
    EXPECT_EQ(keys.at("WindowMaximized"), "0");

    form.reset();
    Create();
    EXPECT_EQ(form->geometry(), QRect(QPoint(30, 40), least));
}

TEST_F(WindowTest, MaximisedWindowComesBackMaximised) {
    WriteSettings("[System]\nWindowX=5000\nWindowY=5000\nWindowWidth=900\nWindowHeight=700\n"
                  "WindowMaximized=1\n");
    Create();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    // Stored on a screen that is not there: centred on the one that is.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->geometry().center())) << form->geometry().x();
}

TEST_F(WindowTest, DropUnderX_OpensTheFileIntoTheSelectedImage) {
    const std::string rom = dir.File("dropped.hex");
    WriteText(rom, HexRecord(0x0040, {0xAB, 0xCD}) + kHexEnd);
    Start();
    Click(form->MemoryRadioGroup->Button(1));
    form->Memo1->appendPlainText(QStringLiteral("old line"));
    ASSERT_TRUE(Drop(*form, {QUrl::fromLocalFile(QString::fromStdString(rom))}));
    EXPECT_EQ(Byte(2, 0x40), 0xAB);
    EXPECT_EQ(Byte(1, 0x40), 0xFF);
    EXPECT_EQ(Mem(2).FileName, rom);
    EXPECT_EQ(form->EditFileName->text().toStdString(), rom);
    EXPECT_EQ(MemoLines().front(), QStringLiteral("Filename: dropped.hex")) << "cleared first";
    EXPECT_EQ(form->RecentFiles().front().toStdString(), rom);
}

TEST_F(WindowTest, DropIsRefusedWhereOpenFileCannotOpen) {
    const std::string rom = dir.File("dropped.hex");
    WriteText(rom, HexRecord(0x0040, {0xAB}) + kHexEnd);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(rom));
    Start();
    EXPECT_FALSE(Drop(*form, {url, url})) << "two files";
    EXPECT_FALSE(Drop(*form, {QUrl(QStringLiteral("https://example.org/rom.hex"))}));
    Click(form->MemoryRadioGroup->Button(2)); // a switch entry has no file
    EXPECT_FALSE(Drop(*form, {url}));
    EXPECT_EQ(Byte(1, 0x40), 0xFF);
    EXPECT_TRUE(errors.empty());
    // A file that went away between the drag and the drop: Open File's error.
    Click(form->MemoryRadioGroup->Button(0));
    ASSERT_TRUE(Drop(*form, {QUrl::fromLocalFile(QString::fromStdString(dir.File("gone.hex")))}));
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("File does not exist.")});
}

} // namespace
} // namespace marbek::test
