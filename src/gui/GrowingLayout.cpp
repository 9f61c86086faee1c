/*
 * Works out each control's rectangle from the geometry Add recorded, not from its present one, so
 * repeated resizes add up no rounding errors and a return to the base size restores the first
 * layout.
 */
#include "gui/GrowingLayout.h"

#include <QtWidgets/QWidget>
#include <algorithm>

namespace marbek::gui {

void GrowingLayout::Add(QWidget* control, unsigned follow) {
    entries_.push_back({control, control->geometry(), follow});
}

void GrowingLayout::Apply(QSize size) const {
    const int dw = std::max(0, size.width() - base_.width());
    const int dh = std::max(0, size.height() - base_.height());
    // The upper share rounds down and the lower takes the remainder, so no pixel is lost: 7 extra
    // pixels split into 4 and 3.
    const int top = dh * kTopShareTenths / 10;
    const int bottom = dh - top;
    for (const Entry& e : entries_) {
        const auto has = [&e](Follow f) { return (e.follow & f) != 0; };
        QRect r = e.base;
        r.translate(has(MovesRight) ? dw : 0,
                    (has(BelowTop) ? top : 0) + (has(BelowBottom) ? bottom : 0));
        r.setWidth(e.base.width() + (has(Wider) ? dw : 0));
        r.setHeight(e.base.height() + (has(TallerWithTop) ? top : 0) +
                    (has(TallerWithBottom) ? bottom : 0));
        e.control->setGeometry(r);
    }
}

} // namespace marbek::gui
