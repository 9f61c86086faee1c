/*
 * Draws a dump cell directly instead of through the style: paint takes background and font from
 * the view's option, while two static helpers supply the pen colour and the drawable text.
 */
#include "gui/DumpCellPainter.h"

#include "core/HexDump.h"

#include <QtGui/QPainter>

namespace marbek::gui {

QColor DumpCellPainter::TextColour(int column) {
    switch (column) {
    case DUMP_ADDRESS:
        return {128, 0, 0};
    case DUMP_CHARS:
        return {128, 0, 128};
    default:
        return {0, 0, 128};
    }
}

QString DumpCellPainter::VisibleText(const QString& cellText) {
    QString text = cellText;
    // Replaced one for one in the copy, so the length stays: "A", tab, "B" is drawn as "A·B".
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            c = QChar(0x00B7);
        }
    }
    return text;
}

void DumpCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const bool selected = (cell.state & QStyle::State_Selected) != 0;
    // The view paints its other cells with this painter too, so clip, font and pen must not
    // outlast the call.
    painter->save();
    painter->fillRect(cell.rect, selected ? cell.palette.highlight() : cell.palette.base());
    painter->setClipRect(cell.rect);
    painter->setFont(cell.font);
    painter->setPen(TextColour(index.column()));
    painter->drawText(cell.rect.adjusted(2, 2, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      VisibleText(index.data(Qt::DisplayRole).toString()));
    painter->restore();
}

} // namespace marbek::gui
