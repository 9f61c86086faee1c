#pragma once

#include "CommandOutput.h"

#include <memory>

namespace marbek::cli {

// stdout as JSON Lines: each item one object, {"type": ..., its fields, the
// tag's fields}, flushed at once, so that a script reading a pipe sees
// every line as it happens.
[[nodiscard]] std::unique_ptr<CommandOutput> MakeJsonOutput();

} // namespace marbek::cli
