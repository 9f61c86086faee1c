#pragma once

#include "link/Progress.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace marbek::cli {

// The progress a split send shows: that of the slowest box, so that the line
// never says 100 % while a box still sends, and its time left is that of the
// box that ends last.
class SlowestProgress {
  public:
    explicit SlowestProgress(std::size_t boxes) : boxes_(boxes) {}

    // Box `box` made progress. Returns what to show when the slowest box's
    // percentage changed, else nothing.
    [[nodiscard]] std::optional<FrameProgress> Update(std::size_t box,
                                                      const FrameProgress& progress);

  private:
    std::vector<FrameProgress> boxes_; // a box not begun yet stands at 0 %
    int shown_ = -1;
};

} // namespace marbek::cli
