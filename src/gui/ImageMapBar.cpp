#include "gui/ImageMapBar.h"

#include "app/GoTo.h"
#include "gui/ImageMapStrip.h"
#include "gui/SystemText.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <utility>

namespace marbek::gui {
namespace {

// Wide enough for "0xFFFF" or a short symbol's name.
constexpr int kGoToWidth = 120;
constexpr int kGoToLength = 256; // a symbol's name may be long

const QString kGoToTip = QStringLiteral(
    "Show this address or symbol in the dump (Ctrl+G): 0x8000, or a symbol's name of an "
    "ELF file (main); a bare word is a symbol before it is a hexadecimal address");

} // namespace

ImageMapBar::ImageMapBar(QWidget* parent)
    : QWidget(parent), Strip(new ImageMapStrip(this)),
      LabelGoTo(new QLabel(QStringLiteral("&Go to"), this)), EditGoTo(new QLineEdit(this)),
      LabelChecksums(new QLabel(this)) {
    setObjectName(QStringLiteral("ImageMapBar"));
    LabelGoTo->setObjectName(QStringLiteral("LabelGoTo"));
    EditGoTo->setObjectName(QStringLiteral("EditGoTo"));
    LabelChecksums->setObjectName(QStringLiteral("LabelChecksums"));
    LabelGoTo->setBuddy(EditGoTo);
    EditGoTo->setPlaceholderText(QStringLiteral("0x8000"));
    EditGoTo->setToolTip(kGoToTip);
    EditGoTo->setFixedWidth(kGoToWidth);
    EditGoTo->setMaxLength(kGoToLength);
    LabelChecksums->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Strip->setToolTip(QStringLiteral("Image map")); // the strip's own event gives the block

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Strip, 1);
    row->addWidget(LabelGoTo);
    row->addWidget(EditGoTo);
    row->addWidget(LabelChecksums);

    connect(Strip, &ImageMapStrip::AddressClicked, this, &ImageMapBar::GoTo);
    connect(EditGoTo, &QLineEdit::returnPressed, this, &ImageMapBar::GoToTyped);
    connect(EditGoTo, &QLineEdit::textEdited, this, [this] { ShowGoToProblem({}); });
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
    const GoToTarget target = ResolveGoTo(ToSystemText(EditGoTo->text()), Strip->Map().names.get());
    ShowGoToProblem(FromSystemText(target.problem));
    if (target.address) {
        emit GoTo(*target.address);
    }
}

void ImageMapBar::ShowGoToProblem(const QString& problem) {
    EditGoTo->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("color: red"));
    EditGoTo->setToolTip(problem.isEmpty() ? kGoToTip : problem);
}

} // namespace marbek::gui
