#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <vector>

class QWidget;

namespace marbek::gui {

// Lets the window's controls, placed at fixed pixels for its first size,
// take up the room of a larger one. The dump's columns and the option
// column beside them have nothing to gain from width, so the page control
// keeps its width and grows in height only; the room goes to the map, the
// memo and the dump's rows. Two arrangements:
//   - stacked, the first: the page control above the panel. Extra height
//     goes kTopShareTenths to the page (its grids) and the rest to the panel
//     (its memo); extra width to the menu bar, the map, the panel and its
//     memo, and the status line; the panel's right column follows the
//     window's right edge.
//   - side by side, from SideBySideWidth on, where the panel's right column
//     fits beside the page control (a large empty area would otherwise stand
//     beside the page as the window widens): the page
//     control takes the whole height between the map and the status line,
//     the panel the rest of the width and the same height, its right column
//     at its top and the memo with its heading below it, with all the room
//     that is left.
// A window smaller than the first size keeps every control where it was.
class GrowingLayout {
  public:
    struct Parts {
        QWidget* menuBar = nullptr;
        QWidget* mapBar = nullptr;
        QWidget* page = nullptr;
        std::vector<QWidget*> pageGrids; // on the page's sheets, as tall as the page lets them
        QWidget* panel = nullptr;
        QWidget* memoHeading = nullptr;    // on the panel
        QWidget* memo = nullptr;           // on the panel
        std::vector<QWidget*> panelColumn; // on the panel, right of the memo at first
        QWidget* statusLine = nullptr;
    };

    // Extra height for the page in the stacked arrangement, in parts of ten.
    static constexpr int kTopShareTenths = 6;

    // Takes the parts' present geometries as their places in the base size.
    GrowingLayout(const Parts& parts, QSize base);

    // Places every part for a window of the given size.
    void Apply(QSize size) const;

    [[nodiscard]] QSize BaseSize() const noexcept { return base_; }
    // The least width at which the panel stands beside the page control.
    [[nodiscard]] int SideBySideWidth() const noexcept;

  private:
    struct Placed {
        QWidget* control;
        QRect base;
    };
    [[nodiscard]] static Placed Take(QWidget* control);
    void ApplyStacked(QSize grow) const;
    void ApplySideBySide(QSize size) const;

    QSize base_;
    Placed menuBar_, mapBar_, page_, panel_, memoHeading_, memo_, statusLine_;
    std::vector<Placed> pageGrids_, panelColumn_;
    QRect columnBounds_; // the panel column's controls together, in the panel
};

} // namespace marbek::gui
