#include "gui/GrowingLayout.h"

#include <QtWidgets/QWidget>
#include <algorithm>

namespace marbek::gui {
namespace {

// Space between the page control and the panel beside it, and inside the
// panel around what it holds.
constexpr int kSideGap = 8;
constexpr int kPanelInset = 8;

} // namespace

GrowingLayout::Placed GrowingLayout::Take(QWidget* control) {
    return {control, control->geometry()};
}

GrowingLayout::GrowingLayout(const Parts& parts, QSize base)
    : base_(base), menuBar_(Take(parts.menuBar)), mapBar_(Take(parts.mapBar)),
      page_(Take(parts.page)), panel_(Take(parts.panel)), memoHeading_(Take(parts.memoHeading)),
      memo_(Take(parts.memo)), statusLine_(Take(parts.statusLine)) {
    for (QWidget* grid : parts.pageGrids) {
        pageGrids_.push_back(Take(grid));
    }
    for (QWidget* control : parts.panelColumn) {
        panelColumn_.push_back(Take(control));
        columnBounds_ = columnBounds_.united(control->geometry());
    }
}

int GrowingLayout::SideBySideWidth() const noexcept {
    const int rightMargin = base_.width() - panel_.base.right() - 1;
    const int panelWidth = columnBounds_.width() + 2 * kPanelInset;
    return page_.base.right() + 1 + kSideGap + panelWidth + rightMargin;
}

void GrowingLayout::Apply(QSize size) const {
    const QSize grow(std::max(0, size.width() - base_.width()),
                     std::max(0, size.height() - base_.height()));
    menuBar_.control->setGeometry(menuBar_.base.adjusted(0, 0, grow.width(), 0));
    mapBar_.control->setGeometry(mapBar_.base.adjusted(0, 0, grow.width(), 0));
    statusLine_.control->setGeometry(
        statusLine_.base.translated(0, grow.height()).adjusted(0, 0, grow.width(), 0));
    if (size.width() >= SideBySideWidth()) {
        ApplySideBySide(base_ + grow);
    } else {
        ApplyStacked(grow);
    }
}

void GrowingLayout::ApplyStacked(QSize grow) const {
    const int top = grow.height() * kTopShareTenths / 10;
    const int bottom = grow.height() - top;
    page_.control->setGeometry(page_.base.adjusted(0, 0, 0, top));
    for (const Placed& grid : pageGrids_) {
        grid.control->setGeometry(grid.base.adjusted(0, 0, 0, top));
    }
    panel_.control->setGeometry(
        panel_.base.translated(0, top).adjusted(0, 0, grow.width(), bottom));
    memoHeading_.control->setGeometry(memoHeading_.base);
    memo_.control->setGeometry(memo_.base.adjusted(0, 0, grow.width(), bottom));
    for (const Placed& control : panelColumn_) {
        control.control->setGeometry(control.base.translated(grow.width(), 0));
    }
}

void GrowingLayout::ApplySideBySide(QSize size) const {
    // The page reaches down to where the panel's foot was above the status line.
    const int footGap = statusLine_.base.top() - panel_.base.bottom() - 1;
    const int statusTop = statusLine_.base.top() + size.height() - base_.height();
    const QRect page(page_.base.topLeft(), QPoint(page_.base.right(), statusTop - footGap - 1));
    page_.control->setGeometry(page);
    const int taller = page.height() - page_.base.height();
    for (const Placed& grid : pageGrids_) {
        grid.control->setGeometry(grid.base.adjusted(0, 0, 0, taller));
    }
    const int rightMargin = base_.width() - panel_.base.right() - 1;
    const QRect panel(QPoint(page.right() + 1 + kSideGap, page.top()),
                      QPoint(size.width() - rightMargin - 1, page.bottom()));
    panel_.control->setGeometry(panel);
    // The column at the panel's top left, as it stood beside the memo.
    const QPoint columnShift(kPanelInset - columnBounds_.left(), 0);
    for (const Placed& control : panelColumn_) {
        control.control->setGeometry(control.base.translated(columnShift));
    }
    // The memo's heading and the memo below it, as they stood at the top.
    const int below = columnBounds_.bottom() + 1 + kPanelInset - memoHeading_.base.top();
    memoHeading_.control->setGeometry(memoHeading_.base.translated(0, below));
    const QRect memoTop = memo_.base.translated(0, below);
    memo_.control->setGeometry(QRect(memoTop.topLeft(), QPoint(panel.width() - kPanelInset - 1,
                                                               panel.height() - kPanelInset - 1)));
}

} // namespace marbek::gui
