#include "WebClock.h"

#include <emscripten.h>

namespace marbek::web {
namespace {

// Longer than one painted frame (16 ms), short enough that a Stop click
// is seen at once.
constexpr double kLongestHoldMs = 30.0;

double lastTurnMs = 0.0;

} // namespace

void WebClock::SleepMs(std::uint32_t ms) {
    emscripten_sleep(ms);
    lastTurnMs = emscripten_get_now();
}

std::uint32_t WebClock::TickMs() {
    // The page's time in ms wraps like the 32-bit tick counter the link expects.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

void YieldToPageWhenDue() {
    if (emscripten_get_now() - lastTurnMs >= kLongestHoldMs) {
        emscripten_sleep(0);
        lastTurnMs = emscripten_get_now();
    }
}

} // namespace marbek::web
