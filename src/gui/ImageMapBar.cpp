/*
 * Arranges the map strip, the address field and the checksum text in one row and joins their input
 * into the GoTo signal. Clicks on the strip pass straight through, while typed text is first
 * parsed by GoToTyped. In the other direction, SetMap and SetShownRange hand the owner's state on
 * to the strip.
 */
#include "gui/ImageMapBar.h"

#include "gui/ImageMapStrip.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <utility>

namespace marbek::gui {
namespace {

// Wide enough for "0xFFFF" and a little room.
constexpr int kGoToWidth = 64;

} // namespace

ImageMapBar::ImageMapBar(QWidget* parent)
    : QWidget(parent), Strip(new ImageMapStrip(this)),
      LabelGoTo(new QLabel(QStringLiteral("&Go to"), this)), EditGoTo(new QLineEdit(this)),
      LabelChecksums(new QLabel(this)) {
    setObjectName(QStringLiteral("ImageMapBar"));
    LabelGoTo->setObjectName(QStringLiteral("LabelGoTo"));
    EditGoTo->setObjectName(QStringLiteral("EditGoTo"));
    LabelChecksums->setObjectName(QStringLiteral("LabelChecksums"));
    // With a buddy set, the label's mnemonic (Alt+G) moves the focus into the field.
    LabelGoTo->setBuddy(EditGoTo);
    EditGoTo->setPlaceholderText(QStringLiteral("0x8000"));
    EditGoTo->setToolTip(QStringLiteral("Show this address in the dump (Ctrl+G)"));
    EditGoTo->setFixedWidth(kGoToWidth);
    EditGoTo->setMaxLength(8);
    LabelChecksums->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Strip->setToolTip(QStringLiteral("Image map")); // the strip's own event gives the block

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The strip is the one item with a stretch factor, so it takes the row's spare width.
    row->addWidget(Strip, 1);
    row->addWidget(LabelGoTo);
    row->addWidget(EditGoTo);
    row->addWidget(LabelChecksums);

    connect(Strip, &ImageMapStrip::AddressClicked, this, &ImageMapBar::GoTo);
    connect(EditGoTo, &QLineEdit::returnPressed, this, &ImageMapBar::GoToTyped);
    // textEdited fires for the user's own edits and not for setText, so the red of a refused
    // address goes at the next keystroke.
    connect(EditGoTo, &QLineEdit::textEdited, this, [this] { EditGoTo->setStyleSheet({}); });
}

void ImageMapBar::SetMap(ImageMap map) {
    // The checksums are read before the map is moved into the strip; the other way round they
    // would come from a moved-from map.
    LabelChecksums->setText(QString::fromStdString(ChecksumText(map)));
    Strip->SetMap(std::move(map));
}

void ImageMapBar::SetShownRange(std::optional<AddressRange> shown) {
    Strip->SetShownRange(shown);
}

void ImageMapBar::FocusGoTo() {
    EditGoTo->setFocus(Qt::ShortcutFocusReason);
    EditGoTo->selectAll();
}

void ImageMapBar::GoToTyped() {
    const auto address = ParseMapAddress(EditGoTo->text().toStdString());
    if (!address) {
        // The refused text stays in the field, where it can be corrected.
        EditGoTo->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    EditGoTo->setStyleSheet({});
    emit GoTo(*address);
}

} // namespace marbek::gui
