#pragma once

#include "core/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace marbek::test {

// An image buffer between two guard areas, every byte set to a pattern that
// no load is likely to repeat everywhere, so that a check sees each byte a
// load wrote and each byte outside the buffer that it touched. The checks
// compare whole ranges with memcmp: a fuzz run makes one per input, and a
// loop would cost more than the load itself.
class GuardedImage {
  public:
    static constexpr std::size_t kGuard = 4096;

    GuardedImage() : memory_(Pattern()) {}

    // Every byte back to the pattern, for a run that reuses the image.
    void Reset() noexcept { std::memcpy(memory_.data(), Pattern().data(), memory_.size()); }

    [[nodiscard]] ImageSpan Span() noexcept {
        return ImageSpan(memory_.data() + kGuard, kImageSize);
    }
    // The whole memory, the guard areas included: image byte a is at kGuard + a.
    [[nodiscard]] const std::vector<std::uint8_t>& Memory() const noexcept { return memory_; }

    // What the memory holds before a load.
    [[nodiscard]] static const std::vector<std::uint8_t>& Pattern() {
        static const std::vector<std::uint8_t> pattern = [] {
            std::vector<std::uint8_t> p(kImageSize + 2 * kGuard);
            for (std::size_t i = 0; i < p.size(); ++i) {
                p[i] = static_cast<std::uint8_t>(i * 31 + 7);
            }
            return p;
        }();
        return pattern;
    }

    // True when no byte outside image addresses [from, from + count) changed,
    // the guard areas included.
    [[nodiscard]] bool UntouchedOutside(std::size_t from = 0, std::size_t count = 0) const {
        const std::uint8_t* pattern = Pattern().data();
        const std::size_t after = kGuard + from + count;
        return std::memcmp(memory_.data(), pattern, kGuard + from) == 0 &&
               std::memcmp(memory_.data() + after, pattern + after, memory_.size() - after) == 0;
    }

  private:
    std::vector<std::uint8_t> memory_;
};

} // namespace marbek::test
