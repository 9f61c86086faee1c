#pragma once

#include "ComPort.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace marbek {

// The waits of the port contract as the adapters compute them.

// The time a write of count bytes may take: writeConstant +
// writeMultiplier * count, saturated instead of wrapping.
[[nodiscard]] inline std::uint64_t WriteAllowanceMs(const PortTimeouts& t,
                                                    std::size_t count) noexcept {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    if (t.writeMultiplier != 0 && count > (max - t.writeConstant) / t.writeMultiplier) {
        return max;
    }
    return t.writeConstant + static_cast<std::uint64_t>(t.writeMultiplier) * count;
}

// The steady clock's time ms from now; clamped so that the sum cannot
// overflow the clock's representation (2^40 ms is 34 years).
[[nodiscard]] inline std::chrono::steady_clock::time_point DeadlineAfter(std::uint64_t ms) {
    constexpr std::uint64_t kLongest = 1ULL << 40;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(ms, kLongest));
}

// The milliseconds left until deadline, rounded up, as the system's waits
// (poll, WSAPoll) take them: 0 once it has passed; a wait past INT_MAX
// (24 days) is a wait without end to any user.
[[nodiscard]] inline int MsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

} // namespace marbek
