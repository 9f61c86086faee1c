#include "gui/HexGrid.h"

#include "gui/DumpCellPainter.h"
#include "gui/HexDumpModel.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <algorithm>
#include <numeric>

namespace marbek::gui {
namespace {

void SetColumnWidths(QTableView& view) {
    for (std::size_t column = 0; column < HexGrid::kColumnWidths.size(); ++column) {
        view.setColumnWidth(static_cast<int>(column), HexGrid::kColumnWidths[column]);
    }
}

} // namespace

HexGrid::HexGrid(const QColor& headerColour, QWidget* parent)
    : QTableView(parent), model_(new HexDumpModel(this)), painter_(new DumpCellPainter(this)) {
    setModel(model_);
    setItemDelegate(painter_);
    setFont(DumpFont());
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);

    // Fixed sizes everywhere: the view never measures the 4,096 rows.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    // A minimum of 0 takes away the style's own lower limit, which could be larger than the
    // 18-pixel rows or, for the columns below, the 15-pixel separator.
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = horizontalHeader();
    columns->setMinimumSectionSize(0);
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setFixedHeight(kRowHeight);
    if (headerColour.isValid()) {
        // A style sheet rather than the palette: not every platform style
        // paints header sections in the palette's colours.
        columns->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: %1; color: black;"
                           " border: none; border-right: 1px solid gray;"
                           " border-bottom: 1px solid gray; padding-left: 2px; }")
                .arg(headerColour.name()));
    }
    // Has to come after setModel: the header has no sections to resize until the model supplies
    // its columns.
    SetColumnWidths(*this);
}

// A full 64 KB image gives 4,096 data rows and so 4,097 here.
int HexGrid::GridRowCount() const {
    return model_->rowCount() + 1;
}

// Asks the model for the same texts the view shows. Grid row 1 is model row 0; a cell outside the
// table gives an invalid index or no header value, and so an empty text.
QString HexGrid::Cell(int column, int row) const {
    if (row == 0) {
        return model_->headerData(column, Qt::Horizontal).toString();
    }
    return model_->index(row - 1, column).data().toString();
}

// The columns come to 535 pixels. The scroll bar's extent is counted even while the bar is hidden,
// so the last column stays uncovered once it appears.
int HexGrid::FullWidth() const {
    const int columns = std::accumulate(kColumnWidths.begin(), kColumnWidths.end(), 0);
    return columns + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
           2 * frameWidth();
}

QFont HexGrid::DumpFont() {
    QFont font = QFontDatabase::hasFamily(QStringLiteral("Lucida Console"))
                     ? QFont(QStringLiteral("Lucida Console"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font is a name the font configuration resolves;
    // without its aliases it can resolve to a proportional face, and the
    // dump's columns no longer line up.
    if (!QFontInfo(font).fixedPitch()) {
        const QStringList families = QFontDatabase::families();
        const auto fixed =
            std::find_if(families.begin(), families.end(), [](const QString& family) {
                return QFontDatabase::isFixedPitch(family) &&
                       !QFontDatabase::isPrivateFamily(family);
            });
        if (fixed != families.end()) {
            font = QFont(*fixed);
        }
    }
    font.setPointSize(8);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void FillHexGrid(std::span<const std::uint8_t> buffer, HexGrid& grid, std::uint32_t count) {
    // Updates stay off across the model reset and the new widths, so no state in between is
    // painted.
    grid.setUpdatesEnabled(false);
    grid.Model().Fill(buffer, count);
    SetColumnWidths(grid);
    grid.setUpdatesEnabled(true);
}

} // namespace marbek::gui
