#pragma once

#include "core/HexDump.h"

#include <string>

namespace marbek::cli {

// One dump row as a terminal line: address, two blanks, low bytes, "- ",
// high bytes, one blank, the sixteen characters. Every byte outside
// 0x20..0x7E shows as ".", so that a file cannot send control sequences to
// the terminal.
[[nodiscard]] std::string DumpLine(const DumpRow& row);

} // namespace marbek::cli
