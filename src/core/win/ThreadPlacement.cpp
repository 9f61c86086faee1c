#include "core/ThreadPlacement.h"

namespace marbek {

// The load starts no threads here (InputReadsAtOffsets).
void KeepOffCallersProcessor(std::thread& /*thread*/) noexcept {}

} // namespace marbek
