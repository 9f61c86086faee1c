#pragma once

#include "core/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace marbek::fuzz {

// Bytes of guard on each side of the image.
inline constexpr std::size_t kGuardBytes = 64;

// What a run's memory holds before the load: the image between two guard
// areas, all of it a known pattern, so that whole-buffer memcmp calls (a
// loop would cost more than the load itself) show every byte a load wrote.
inline const std::vector<std::uint8_t>& GuardPattern() {
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> p(kImageSize + 2 * kGuardBytes);
        for (std::size_t i = 0; i < p.size(); ++i) {
            p[i] = static_cast<std::uint8_t>(i * 13 + 5);
        }
        return p;
    }();
    return pattern;
}

// The memory of one run, reset to the pattern, and the image inside it.
struct GuardedMemory {
    std::vector<std::uint8_t>& memory;
    ImageSpan image;
};

[[nodiscard]] inline GuardedMemory FreshGuardedMemory() {
    static std::vector<std::uint8_t> memory(GuardPattern().size());
    std::memcpy(memory.data(), GuardPattern().data(), memory.size());
    return {memory, ImageSpan(memory.data() + kGuardBytes, kImageSize)};
}

} // namespace marbek::fuzz
