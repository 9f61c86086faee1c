#include "core/ThreadPlacement.h"

#include <algorithm>

namespace marbek {

// The load starts no threads here (InputReadsAtOffsets).
void KeepOffCallersProcessor(std::thread& /*thread*/) noexcept {}

unsigned UsableProcessors() noexcept {
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace marbek
