#include "Memory.h"

#include "Utf8Path.h"

#include <algorithm>

namespace marbek {

void EraseImage(ImageSpan buffer) noexcept {
    std::fill(buffer.begin(), buffer.end(), kErasedByte);
}

std::filesystem::path sMemory::FilePath() const {
    return PathFromUtf8(FileName);
}

} // namespace marbek
