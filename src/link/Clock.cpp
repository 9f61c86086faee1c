/*
 * Implements the link's pauses and millisecond counter with the standard library's thread sleep
 * and steady clock.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

namespace marbek {

void SystemClock::SleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint32_t SystemClock::TickMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, which wrap after about 49.7 days; an unsigned difference of two
    // readings stays right across one wrap.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace marbek
