#pragma once

#include "core/Result.h"
#include "sim/BoxEngine.h"

#include <string>

namespace marbek::sim {

// Writes the box's whole 128 KB SRAM to path (half 1 first, then half 2),
// replacing the file. Fails ("cannot write PATH: No such file or
// directory") when the file cannot be written completely.
[[nodiscard]] Result<void> WriteSramFile(const BoxEngine& box, const std::string& path);

// Writes every byte the box received, in order and as received (the host
// sends printable ASCII, so the file reads as text), replacing the file.
// Fails as WriteSramFile does.
[[nodiscard]] Result<void> WriteTranscriptFile(const BoxEngine& box, const std::string& path);

} // namespace marbek::sim
