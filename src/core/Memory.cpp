/*
 * Resets an image buffer, so bytes that no load writes read as erased.
 */
#include "Memory.h"

#include <algorithm>

namespace marbek {

void EraseImage(ImageSpan buffer) noexcept {
    std::fill(buffer.begin(), buffer.end(), kErasedByte);
}

} // namespace marbek
