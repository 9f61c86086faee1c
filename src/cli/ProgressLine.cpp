/*
 * Formats a send's progress as text, adding rate and time left once neither division can be by
 * zero.
 */
#include "ProgressLine.h"

#include <cstdio>

namespace marbek::cli {

std::string ProgressLineText(const FrameProgress& progress, std::uint64_t elapsedMs) {
    char text[128];
    int length = std::snprintf(text, sizeof text, "%3d%%  %u/%u bytes", progress.percent,
                               progress.sent, progress.total);
    if (progress.sent > 0 && elapsedMs > 0 && length > 0) {
        // 29696 of 65536 bytes in 5000 ms give 5939.2 bytes/s, shown as 5.8 KB/s; the other 35840
        // take 6 s.
        const double bytesPerSecond = progress.sent * 1000.0 / static_cast<double>(elapsedMs);
        const double secondsLeft = (progress.total - progress.sent) / bytesPerSecond;
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      "  %.1f KB/s  %.0f s left", bytesPerSecond / 1024.0, secondsLeft);
    }
    return text;
}

} // namespace marbek::cli
