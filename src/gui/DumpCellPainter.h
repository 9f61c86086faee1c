#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QStyledItemDelegate>

namespace marbek::gui {

// Paints the data cells of a hex dump grid (the header row is the view's
// header and is painted by the platform): fills the cell with the colour the
// view prepared for it (the base colour, or the highlight of a selected
// cell), then draws the text 2 pixels right of and below the cell's
// top-left corner, clipped to the cell, in the column's colour.
//
// Control characters (0x01..0x1F and 0x7F) of the character column are drawn
// as a middle dot "·": drawn as they are, a tab or a line feed would move or
// break the rest of the row, and most fonts have no glyph for the others.
// The model's text keeps the bytes themselves.
//
// One painter per grid; StringGrid1 and StringGridUpdate each own one.
class DumpCellPainter final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Text colour of a data cell by column: maroon (128, 0, 0) for the
    // address, navy (0, 0, 128) for the low bytes, separator and high bytes,
    // purple (128, 0, 128) for the characters.
    [[nodiscard]] static QColor TextColour(int column);

    // The text as it is drawn: control characters replaced by "·".
    [[nodiscard]] static QString VisibleText(const QString& cellText);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace marbek::gui
