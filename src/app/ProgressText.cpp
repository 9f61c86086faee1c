#include "ProgressText.h"

#include <cstdio>

namespace marbek {

std::string ProgressLineText(const FrameProgress& progress, std::uint64_t elapsedMs) {
    char text[128];
    int length = std::snprintf(text, sizeof text, "%3d%%  %u/%u bytes", progress.percent,
                               progress.sent, progress.total);
    if (progress.sent > 0 && elapsedMs > 0 && length > 0) {
        const double bytesPerSecond = progress.sent * 1000.0 / static_cast<double>(elapsedMs);
        const double secondsLeft = (progress.total - progress.sent) / bytesPerSecond;
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      "  %.1f KB/s  %.0f s left", bytesPerSecond / 1024.0, secondsLeft);
    }
    return text;
}

std::string ProgressTimer::Line(const FrameProgress& progress, std::uint32_t nowMs) {
    if (progress.sent == 0) {
        startMs_ = nowMs; // the frames begin
    }
    return ProgressLineText(progress, static_cast<std::uint32_t>(nowMs - startMs_));
}

} // namespace marbek
