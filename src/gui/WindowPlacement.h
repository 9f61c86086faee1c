#pragma once

#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QSize>

namespace marbek::gui {

// Where a window stored at `stored` (its client area) goes on the screens
// there are now (their available areas): where it was when its title row
// still lies on one of them, at least this much of it; otherwise centred on
// the first screen. Either way no larger than that screen and no smaller
// than minimum.
inline constexpr int kVisibleTitleWidth = 64;
inline constexpr int kVisibleTitleHeight = 16;

[[nodiscard]] QRect PlaceOnScreens(QRect stored, const QList<QRect>& screens, QSize minimum);

} // namespace marbek::gui
