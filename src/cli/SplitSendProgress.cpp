#include "SplitSendProgress.h"

#include <algorithm>

namespace marbek::cli {

std::optional<FrameProgress> SlowestProgress::Update(std::size_t box,
                                                     const FrameProgress& progress) {
    boxes_.at(box) = progress;
    const FrameProgress& slowest = *std::min_element(
        boxes_.begin(), boxes_.end(),
        [](const FrameProgress& a, const FrameProgress& b) { return a.percent < b.percent; });
    if (slowest.percent == shown_) {
        return std::nullopt;
    }
    shown_ = slowest.percent;
    return slowest;
}

} // namespace marbek::cli
