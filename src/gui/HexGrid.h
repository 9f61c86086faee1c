#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QTableView>
#include <array>
#include <cstdint>
#include <span>

namespace marbek::gui {

class DumpCellPainter;
class HexDumpModel;

// A hex dump grid: a table view over its own HexDumpModel, painted by its
// own DumpCellPainter. Columns of 55, 170, 15, 175 and 120 pixels, rows of
// 18 pixels, the dump font, no lines between data cells (only the header
// row's cells are framed), a vertical scroll bar only, and the view follows
// the scroll thumb while it is dragged.
class HexGrid final : public QTableView {
    Q_OBJECT

  public:
    static constexpr std::array<int, 5> kColumnWidths{55, 170, 15, 175, 120};
    static constexpr int kRowHeight = 18;

    // headerColour: background of the header row; an invalid colour keeps
    // the platform's.
    explicit HexGrid(const QColor& headerColour = QColor(), QWidget* parent = nullptr);

    [[nodiscard]] HexDumpModel& Model() const noexcept { return *model_; }

    // Rows as a string grid counts them, the header row included: 2 before
    // the first fill (the header and one empty row), then 1 + count / 16.
    [[nodiscard]] int GridRowCount() const;
    // The text of a cell; row 0 is the header row.
    [[nodiscard]] QString Cell(int column, int row) const;
    // Width the grid needs to show every column beside its scroll bar.
    [[nodiscard]] int FullWidth() const;

    // "Lucida Console" at 8 points where the machine has it, otherwise the
    // system's fixed-pitch font at 8 points, or, where that resolves to a
    // proportional face, the first fixed-pitch family the machine has.
    [[nodiscard]] static QFont DumpFont();

  private:
    HexDumpModel* model_;
    DumpCellPainter* painter_;
};

// Shows the first `count` bytes of buffer in grid, 16 a row, replacing what
// it showed (count a multiple of 16; a trailing part row is not shown).
// The grid keeps a copy: buffer need not outlive the call. Sets the column
// widths again, and repaints once, after the fill.
void FillHexGrid(std::span<const std::uint8_t> buffer, HexGrid& grid, std::uint32_t count);

} // namespace marbek::gui
