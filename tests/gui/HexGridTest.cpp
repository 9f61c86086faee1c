// The hex dump grid: its texts, its rows, its look and its painter.

#include "gui/HexGrid.h"

#include "gui/DumpCellPainter.h"
#include "gui/HexDumpModel.h"

#include <QtGui/QFontInfo>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace marbek::gui {
namespace {

// Checks the dump grid from its cell texts through its fixed look to the pixels on the screen.
// Each grid test builds its own grid, most fill it from a local buffer with FillHexGrid(), and
// they read it back by column and row. Row 0 is the header and every further row shows 16 bytes,
// so address a is found in row a / 16 + 1. The columns run address, low eight bytes, separator,
// high eight bytes, characters.
std::vector<std::uint8_t> Erased(std::size_t count) {
    return std::vector<std::uint8_t>(count, 0xFF);
}

TEST(HexGrid, EmptyGridHasAHeaderAndOneEmptyRow) {
    HexGrid grid;
    // The count includes the header, so a grid that was never filled still has one blank data row.
    EXPECT_EQ(grid.GridRowCount(), 2);
    EXPECT_EQ(grid.Cell(0, 0), QString());
    EXPECT_EQ(grid.Cell(1, 1), QString());
}

TEST(HexGrid, FillOfAnImageMakes4097Rows) {
    HexGrid grid;
    const auto bytes = Erased(65536);
    FillHexGrid(bytes, grid, 65536);
    // 65536 / 16 = 4096 data rows, plus the header.
    EXPECT_EQ(grid.GridRowCount(), 4097);
    EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("Address"));
    EXPECT_EQ(grid.Cell(1, 0), QStringLiteral("Low-Bytes"));
    EXPECT_EQ(grid.Cell(2, 0), QString()); // never written
    EXPECT_EQ(grid.Cell(3, 0), QStringLiteral("High-Bytes"));
    EXPECT_EQ(grid.Cell(4, 0), QStringLiteral("Data"));
    // The last row starts at 4095 * 16 = 0xFFF0, written with five digits.
    EXPECT_EQ(grid.Cell(0, 4096), QStringLiteral("0FFF0"));
    EXPECT_EQ(grid.Cell(1, 4096), QStringLiteral("FF FF FF FF FF FF FF FF "));
    EXPECT_EQ(grid.Cell(2, 4096), QStringLiteral("-"));
    EXPECT_EQ(grid.Cell(4, 4096), QStringLiteral("................"));
    // Filling again from the same buffer changes nothing.
    FillHexGrid(bytes, grid, 65536);
    EXPECT_EQ(grid.GridRowCount(), 4097);
    EXPECT_EQ(grid.Cell(0, 4096), QStringLiteral("0FFF0"));
}

TEST(HexGrid, ShowsBytesAsHexAndCharacters) {
    HexGrid grid;
    auto bytes = Erased(0x2000);
    const std::uint8_t row[] = {0x41, 0x42, 0x00, 0x80, 0x09, 0x0A, 0x7F, 0x01};
    std::copy(std::begin(row), std::end(row), bytes.begin() + 0x1230);
    FillHexGrid(bytes, grid, 0x2000);
    // 0x1230 / 16 = 0x123, plus one for the header row.
    const int r = 0x123 + 1;
    EXPECT_EQ(grid.Cell(0, r), QStringLiteral("01230"));
    EXPECT_EQ(grid.Cell(1, r), QStringLiteral("41 42 00 80 09 0A 7F 01 "));
    EXPECT_EQ(grid.Cell(3, r), QStringLiteral("FF FF FF FF FF FF FF FF "));
    // Control characters stay in the text; the painter makes them visible.
    EXPECT_EQ(grid.Cell(4, r), QString::fromLatin1("AB..\t\n\x7f\x01........"));
    // The four control characters 09, 0A, 7F and 01 turn into middle dots one for one, so the text
    // keeps its 16 positions. 00 and 80 were already full stops in the cell.
    EXPECT_EQ(DumpCellPainter::VisibleText(grid.Cell(4, r)), QString::fromUtf8("AB..····........"));
}

TEST(HexGrid, KeepsItsOwnCopy) {
    HexGrid grid;
    auto bytes = Erased(32);
    FillHexGrid(bytes, grid, 32);
    // Both a changed byte and an emptied buffer must leave the grid as it was filled.
    bytes[0] = 0x00;
    bytes.clear();
    EXPECT_EQ(grid.Cell(1, 1).left(3), QStringLiteral("FF "));
    EXPECT_EQ(grid.GridRowCount(), 3);
}

TEST(HexGrid, HasTheDumpsLook) {
    HexGrid grid(QColor(166, 202, 240));
    FillHexGrid(Erased(256), grid, 256);
    const int widths[] = {55, 170, 15, 175, 120};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(grid.columnWidth(column), widths[column]) << column;
    }
    EXPECT_EQ(grid.rowHeight(3), 18);
    EXPECT_FALSE(grid.showGrid());
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(grid.verticalScrollBar()->hasTracking());
    EXPECT_FALSE(grid.verticalHeader()->isVisible());
    // QFontInfo describes the font that was really found, whereas grid.font() only holds the one
    // asked for.
    EXPECT_TRUE(QFontInfo(grid.font()).fixedPitch());
    EXPECT_EQ(grid.font().pointSize(), 8);
}

// The colours that reach the screen: the header row in sky blue, the text of
// each column in its own colour.
TEST(HexGrid, PaintsHeaderAndColumnsInTheirColours) {
    HexGrid grid(QColor(166, 202, 240));
    // At full width every column lies inside the grabbed image; a column cut off would have no
    // pixels to read.
    grid.resize(grid.FullWidth(), 200);
    std::vector<std::uint8_t> bytes(64, 0x57); // "W": a wide glyph with solid strokes
    FillHexGrid(bytes, grid, 64);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage image = grid.grab().toImage();
    // The separator column's header cell holds no text to blend with.
    const QPoint headerMiddle = grid.horizontalHeader()->mapTo(&grid, QPoint(55 + 170 + 7, 9));
    // The separator column spans x = 225 to 239, so 55 + 170 + 7 = 232 is its middle.
    EXPECT_EQ(image.pixelColor(headerMiddle), QColor(166, 202, 240));

    // The darkest pixel of a cell is the middle of a stroke of its text.
    auto darkestIn = [&](int column) {
        // visualRect() counts from the viewport, the grabbed image from the whole widget, hence
        // the shift by the viewport's position.
        const QRect cell =
            grid.visualRect(grid.model()->index(0, column)).translated(grid.viewport()->pos());
        // A cell without any text stays white, with all channels equal, and then fails the colour
        // differences below.
        QColor darkest(Qt::white);
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.lightness() < darkest.lightness()) {
                    darkest = c;
                }
            }
        }
        return darkest;
    };
    const QColor address = darkestIn(0);
    const QColor low = darkestIn(1);
    const QColor high = darkestIn(3);
    const QColor chars = darkestIn(4);
    // Pure maroon gives 128 - 0 = 128. The limit of 40 leaves room for strokes that font smoothing
    // blends with the background.
    EXPECT_GT(address.red() - address.blue(), 40) << address.name().toStdString(); // maroon
    EXPECT_LT(address.green(), 60) << address.name().toStdString();
    EXPECT_GT(low.blue() - low.red(), 40) << low.name().toStdString(); // navy
    EXPECT_GT(high.blue() - high.red(), 40) << high.name().toStdString();
    // Purple needs both checks: red and blue close together, and red clearly above green. Grey
    // would pass the first one alone.
    EXPECT_LT(std::abs(chars.red() - chars.blue()), 30) << chars.name().toStdString(); // purple
    EXPECT_GT(chars.red() - chars.green(), 40) << chars.name().toStdString();
}

TEST(DumpCellPainter, ColoursByColumn) {
    EXPECT_EQ(DumpCellPainter::TextColour(0), QColor(128, 0, 0));
    EXPECT_EQ(DumpCellPainter::TextColour(1), QColor(0, 0, 128));
    EXPECT_EQ(DumpCellPainter::TextColour(2), QColor(0, 0, 128));
    EXPECT_EQ(DumpCellPainter::TextColour(3), QColor(0, 0, 128));
    EXPECT_EQ(DumpCellPainter::TextColour(4), QColor(128, 0, 128));
}

} // namespace
} // namespace marbek::gui
