#pragma once

#include <QtCore/QAbstractTableModel>
#include <cstdint>
#include <span>
#include <vector>

namespace marbek::gui {

// The hex dump of a byte buffer as a five-column table: address, low bytes,
// separator, high bytes, characters (see core/HexDump.h for the texts).
// The model keeps its own copy of the bytes, so the buffer it was filled
// from may change or go away; the texts of a row are made when the view asks
// for them, so that a fill costs one copy however many rows it has.
//
// The header row is the horizontal header: it stays in place while the rows
// scroll, as the fixed row of the grid did. Before the first fill the model
// shows one empty data row under an empty header.
class HexDumpModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit HexDumpModel(QObject* parent = nullptr);

    // Replaces the model's copy with the first `count` bytes of bytes (count
    // is clamped to bytes.size()); one row for every full 16 bytes.
    void Fill(std::span<const std::uint8_t> bytes, std::size_t count);

    // The bytes shown since the last fill.
    [[nodiscard]] std::span<const std::uint8_t> Bytes() const noexcept { return bytes_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the cell's text, with the characters 0x01..0x7F as they
    // are (control characters included: the cell painter makes them visible).
    [[nodiscard]] QVariant data(const QModelIndex& index,
                                int role = Qt::DisplayRole) const override;
    // Horizontal DisplayRole: "Address", "Low-Bytes", "" (never written),
    // "High-Bytes", "Data" once filled; empty before.
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

  private:
    std::vector<std::uint8_t> bytes_;
    bool filled_ = false;
};

} // namespace marbek::gui
