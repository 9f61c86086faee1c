#pragma once

#include "sim/BoxEngine.h"

#include <string>

namespace marbek::sim {

// Writes the box's whole 128 KB SRAM to path (half 1 first, then half 2),
// replacing the file. Returns false and sets error to a readable text when
// the file cannot be written completely.
[[nodiscard]] bool WriteSramFile(const BoxEngine& box, const std::string& path, std::string& error);

// Writes every byte the box received, in order and as received (the host
// sends printable ASCII, so the file reads as text), replacing the file.
// Returns false and sets error when the file cannot be written completely.
[[nodiscard]] bool WriteTranscriptFile(const BoxEngine& box, const std::string& path,
                                       std::string& error);

} // namespace marbek::sim
