#pragma once

#include "app/ImageMap.h"

#include <QtWidgets/QWidget>
#include <cstdint>
#include <optional>

namespace marbek::gui {

// The map of a 64 KB image as one horizontal strip, address 0 at the left:
// each block of the ImageMap in the colour of its kind (blocks above the
// EPROM darker and hatched, "outside"), the span a send transfers as a frame
// around it, and the rows the dump shows as a mark along the foot. A click
// says which address lies under the pointer (AddressClicked); the tool tip
// names the block there and the ELF section that holds it (PointText) above
// the strip's legend (LegendText).
class ImageMapStrip final : public QWidget {
    Q_OBJECT

  public:
    explicit ImageMapStrip(QWidget* parent = nullptr);

    void SetMap(ImageMap map);
    [[nodiscard]] const ImageMap& Map() const noexcept { return map_; }
    // The addresses the dump shows, first to last; none: no mark.
    void SetShownRange(std::optional<AddressRange> shown);

    // The address at x (a widget coordinate), 0x0000 to 0xFFFF: the strip's
    // width spread over 65,536 addresses.
    [[nodiscard]] std::uint32_t AddressAt(int x) const noexcept;
    // The x of an address: the left edge of the pixels that show it.
    [[nodiscard]] int XOf(std::uint32_t address) const noexcept;
    // The block under x and the ELF section there, a line each (PointText).
    [[nodiscard]] QString ToolTipAt(int x) const;
    // What each colour and mark of the strip means, as rich text: data,
    // 0xFF, 0x00, written twice, outside the EPROM, the send span and the
    // rows the dump shows. The tool tip shows it below the block's line.
    [[nodiscard]] static QString LegendText();

    // The colour of a kind of block, inside the EPROM or above it.
    [[nodiscard]] static QColor KindColour(MapBlockKind kind, bool outside);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

  signals:
    void AddressClicked(std::uint32_t address);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    ImageMap map_;
    std::optional<AddressRange> shown_;
};

} // namespace marbek::gui
