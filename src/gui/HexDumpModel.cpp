/*
 * Serves a copied byte buffer to a table view as dump rows. Fill swaps the copy inside a model
 * reset, and rowCount, data and headerData answer from it on demand. The flag filled_ tells the
 * blank state before the first fill from a filled table, which may have no rows at all.
 */
#include "gui/HexDumpModel.h"

#include "core/HexDump.h"

#include <algorithm>

namespace marbek::gui {

HexDumpModel::HexDumpModel(QObject* parent) : QAbstractTableModel(parent) {}

void HexDumpModel::Fill(std::span<const std::uint8_t> bytes, std::size_t count) {
    // The bytes and filled_ change only between the two reset calls, which make attached views
    // drop their old indexes and row count.
    beginResetModel();
    const std::size_t used = std::min(count, bytes.size());
    bytes_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(used));
    filled_ = true;
    endResetModel();
}

int HexDumpModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    if (parent.isValid()) {
        return 0;
    }
    return filled_ ? static_cast<int>(DumpRowCount(bytes_.size())) : 1;
}

int HexDumpModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : DUMP_COLUMNS;
}

QVariant HexDumpModel::data(const QModelIndex& index, int role) const {
    // The single row before the first fill has no bytes behind it, so it is answered blank here
    // and does not reach MakeDumpRow.
    if (role != Qt::DisplayRole || !filled_ || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DumpRow row = MakeDumpRow(bytes_, static_cast<std::size_t>(index.row()));
    // Latin-1 keeps every code 0x01..0x7F as the character of that code.
    return QString::fromLatin1(row.at(static_cast<std::size_t>(index.column())));
}

QVariant HexDumpModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= DUMP_COLUMNS) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (!filled_) {
        return QString();
    }
    const std::string_view text = kDumpHeader.at(static_cast<std::size_t>(section));
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace marbek::gui
