#pragma once

#include "core/Memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marbek::test {

// An image buffer between two guard areas, every byte set to a pattern that
// no loaded byte is likely to repeat everywhere, so that a test sees each byte
// a load wrote and each byte outside the buffer that it touched.
class GuardedImage {
  public:
    static constexpr std::size_t kGuard = 4096;

    GuardedImage() : memory_(kImageSize + 2 * kGuard) {
        for (std::size_t i = 0; i < memory_.size(); ++i) {
            memory_[i] = Pattern(i);
        }
    }

    [[nodiscard]] ImageSpan Span() noexcept { return ImageSpan(memory_.data() + kGuard, kImageSize); }

    // True when no byte outside buffer indices [from, from + count) changed,
    // the guard areas included.
    [[nodiscard]] bool UntouchedOutside(std::size_t from = 0, std::size_t count = 0) const {
        for (std::size_t i = 0; i < memory_.size(); ++i) {
            const bool loaded = i >= kGuard + from && i < kGuard + from + count;
            if (!loaded && memory_[i] != Pattern(i)) {
                return false;
            }
        }
        return true;
    }

  private:
    static std::uint8_t Pattern(std::size_t i) noexcept { return static_cast<std::uint8_t>(i * 31 + 7); }

    std::vector<std::uint8_t> memory_;
};

} // namespace marbek::test
