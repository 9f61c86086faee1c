/*
 * Decides where a stored window rectangle goes on the present screens. A helper looks for a screen
 * that shows enough of the title row; the size is then fitted to that screen, or to the first one
 * when none does.
 */
#include "gui/WindowPlacement.h"

#include <algorithm>

namespace marbek::gui {
namespace {

// The screen that shows enough of the window's top rows to grab it, if any.
const QRect* ScreenHolding(const QRect& window, const QList<QRect>& screens) {
    const QRect title(window.left(), window.top(), window.width(), kVisibleTitleHeight);
    for (const QRect& screen : screens) {
        const QRect seen = screen.intersected(title);
        // A window narrower than 64 pixels needs only its own whole width in view.
        if (seen.width() >= std::min(kVisibleTitleWidth, window.width()) &&
            seen.height() >= kVisibleTitleHeight) {
            return &screen;
        }
    }
    return nullptr;
}

} // namespace

QRect PlaceOnScreens(QRect stored, const QList<QRect>& screens, QSize minimum) {
    if (screens.isEmpty()) {
        return {stored.topLeft(), stored.size().expandedTo(minimum)};
    }
    const QRect* holder = ScreenHolding(stored, screens);
    const QRect& screen = holder != nullptr ? *holder : screens.front();
    // The minimum is applied last and so wins over a small screen: stored width 2000, screen 800
    // and minimum 900 give 900.
    const QSize size = stored.size().boundedTo(screen.size()).expandedTo(minimum);
    if (holder != nullptr) {
        return {stored.topLeft(), size};
    }
    QRect centred(QPoint(), size);
    centred.moveCenter(screen.center());
    return centred;
}

} // namespace marbek::gui
