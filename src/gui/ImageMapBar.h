#pragma once

#include "app/ImageMap.h"

#include <QtWidgets/QWidget>
#include <cstdint>

class QLabel;
class QLineEdit;

namespace marbek::gui {

class ImageMapStrip;

// The bar above the page control: the map of the shown image
// (ImageMapStrip), a "Go to" field that takes a hexadecimal address or a
// symbol's name of the image's ELF file (ResolveGoTo), and the checksums of
// what a send would transfer. A click on the map or Return in the field asks
// for an address (GoTo); a text that leads to none turns the field's text
// red, puts the reason in its tool tip and asks for nothing.
class ImageMapBar final : public QWidget {
    Q_OBJECT

  public:
    explicit ImageMapBar(QWidget* parent = nullptr);

    void SetMap(ImageMap map);
    void SetShownRange(std::optional<AddressRange> shown);
    // Puts the focus into the "Go to" field with its text selected (Ctrl+G).
    void FocusGoTo();

    ImageMapStrip* Strip = nullptr;
    QLabel* LabelGoTo = nullptr;
    QLineEdit* EditGoTo = nullptr;
    QLabel* LabelChecksums = nullptr;

  signals:
    void GoTo(std::uint32_t address);

  private:
    void GoToTyped();
    // Red text and the problem as the tool tip; an empty one: as usual.
    void ShowGoToProblem(const QString& problem);
};

} // namespace marbek::gui
