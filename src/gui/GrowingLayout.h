#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <vector>

class QWidget;

namespace marbek::gui {

// Lets controls placed at fixed pixels for one size of window take up the
// room of a larger one, the way anchors do: each control keeps its place
// and size and follows the window's right or lower edge only as its flags
// say. Extra height goes in two shares, one to the upper band (the page
// control with the dump) and the rest to the lower band (the panel with the
// memo); extra width to whatever stretches. A window smaller than the base
// size keeps every control at its base geometry.
class GrowingLayout {
  public:
    enum Follow : unsigned {
        Stays = 0,
        MovesRight = 1U << 0U,       // x follows the right edge
        Wider = 1U << 1U,            // width takes the extra width
        TallerWithTop = 1U << 2U,    // height takes the upper band's share
        BelowTop = 1U << 3U,         // y moves down by the upper band's share
        TallerWithBottom = 1U << 4U, // height takes the lower band's share
        BelowBottom = 1U << 5U,      // y moves down by the lower band's share
    };

    // Extra height for the upper band, in parts of ten; the rest goes below.
    static constexpr int kTopShareTenths = 6;

    explicit GrowingLayout(QSize base) : base_(base) {}

    // Takes the control's present geometry as its place in the base size.
    void Add(QWidget* control, unsigned follow);
    // Places every control for a window of the given size.
    void Apply(QSize size) const;

    [[nodiscard]] QSize BaseSize() const noexcept { return base_; }

  private:
    struct Entry {
        QWidget* control;
        QRect base;
        unsigned follow;
    };
    QSize base_;
    std::vector<Entry> entries_;
};

} // namespace marbek::gui
