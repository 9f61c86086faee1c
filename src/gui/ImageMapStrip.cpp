#include "gui/ImageMapStrip.h"

#include "core/Memory.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QToolTip>
#include <algorithm>
#include <utility>

namespace marbek::gui {
namespace {

constexpr int kStripHeight = 20;
constexpr int kShownMarkHeight = 3;
const QColor kSendFrameColour(0, 160, 0);
const QColor kShownMarkColour(128, 0, 0); // the dump's addresses are maroon

} // namespace

ImageMapStrip::ImageMapStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageMapStrip"));
    setCursor(Qt::PointingHandCursor);
    // Tells Qt not to erase the background before painting. This relies on paintEvent covering the
    // whole widget with its first fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageMapStrip::SetMap(ImageMap map) {
    map_ = std::move(map);
    update();
}

void ImageMapStrip::SetShownRange(std::optional<AddressRange> shown) {
    if (shown != shown_) {
        shown_ = shown;
        update();
    }
}

std::uint32_t ImageMapStrip::AddressAt(int x) const noexcept {
    // At least 1, so that a widget without width neither divides by zero nor gives clamp an upper
    // bound below its lower one.
    const int width = std::max(1, this->width());
    const std::int64_t clamped = std::clamp(x, 0, width - 1);
    // With 512 pixels each one stands for 128 addresses: x = 3 gives 0x0180, and x = 511 or
    // anything beyond it gives 0xFF80.
    return static_cast<std::uint32_t>(clamped * std::int64_t{kImageSize} / width);
}

int ImageMapStrip::XOf(std::uint32_t address) const noexcept {
    // Multiplies in 64 bits and rounds down. One past the last address, 0x10000, gives width(), so
    // painting can pass last + 1 to get a right edge.
    return static_cast<int>(std::int64_t{address} * width() / std::int64_t{kImageSize});
}

QString ImageMapStrip::ToolTipAt(int x) const {
    return QString::fromStdString(PointText(map_, AddressAt(x)));
}

QString ImageMapStrip::LegendText() {
    struct Entry {
        QColor colour;
        const char* meaning;
    };
    const Entry entries[] = {
        {KindColour(MapBlockKind::Data, false), "data"},
        {KindColour(MapBlockKind::FillFF, false), "0xFF (erased)"},
        {KindColour(MapBlockKind::Fill00, false), "0x00"},
        {KindColour(MapBlockKind::Overlap, false), "written twice with different values"},
        {KindColour(MapBlockKind::Data, true), "outside the EPROM (darker, hatched)"},
        {kSendFrameColour, "frame: the span a send transfers"},
        {kShownMarkColour, "mark at the foot: the rows the dump shows"},
    };
    QString rows;
    for (const Entry& entry : entries) {
        rows += QStringLiteral("<tr><td bgcolor=\"%1\">&nbsp;&nbsp;&nbsp;&nbsp;</td>"
                               "<td>&nbsp;%2</td></tr>")
                    .arg(entry.colour.name(), QString::fromLatin1(entry.meaning));
    }
    return QStringLiteral("<table cellspacing=\"2\">%1</table>").arg(rows);
}

QColor ImageMapStrip::KindColour(MapBlockKind kind, bool outside) {
    QColor colour;
    switch (kind) {
    case MapBlockKind::Data:
        colour = QColor(0, 0, 128); // the dump's bytes are navy
        break;
    case MapBlockKind::Fill00:
        colour = QColor(160, 160, 160);
        break;
    case MapBlockKind::Overlap:
        colour = QColor(220, 0, 0);
        break;
    case MapBlockKind::FillFF:
    default:
        colour = QColor(235, 235, 235);
        break;
    }
    // A factor of 160 divides the brightness by 1.6, so the kind can still be told by its hue.
    return outside ? colour.darker(160) : colour;
}

QSize ImageMapStrip::sizeHint() const {
    return {512, kStripHeight};
}

QSize ImageMapStrip::minimumSizeHint() const {
    return {128, kStripHeight};
}

void ImageMapStrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), KindColour(MapBlockKind::FillFF, false));
    const int h = height();
    // A block narrower than a pixel still gets one, so that one stray byte
    // or one overlap is never lost in the drawing.
    for (const MapBlock& block : map_.blocks) {
        const int left = XOf(block.range.first);
        const int right = std::max(left + 1, XOf(block.range.last + 1));
        const QRect area(left, 0, right - left, h - kShownMarkHeight);
        painter.fillRect(area, KindColour(block.kind, block.outside));
        if (block.outside) {
            painter.fillRect(area, QBrush(QColor(0, 0, 0, 90), Qt::BDiagPattern));
        }
    }
    if (map_.send) {
        const int left = XOf(map_.send->first);
        const int right = std::max(left + 2, XOf(map_.send->last + 1));
        painter.setPen(QPen(kSendFrameColour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(left + 1, 1, right - left - 2, h - kShownMarkHeight - 2));
    }
    if (shown_) {
        const int left = XOf(shown_->first);
        const int right = std::max(left + 2, XOf(shown_->last + 1));
        painter.fillRect(QRect(left, h - kShownMarkHeight, right - left, kShownMarkHeight),
                         kShownMarkColour);
    }
}

void ImageMapStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit AddressClicked(AddressAt(event->position().toPoint().x()));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool ImageMapStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString block = ToolTipAt(help->pos().x())
                                  .toHtmlEscaped()
                                  .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("<p>%1</p>%2").arg(block, LegendText()), this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace marbek::gui
