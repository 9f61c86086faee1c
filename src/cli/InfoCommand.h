#pragma once

#include "LoadCommand.h"

#include <CLI/CLI.hpp>

namespace marbek::cli {

// Adds the `info` subcommand: FILE, --type and --offset. It needs no serial port.
CLI::App* AddInfoCommand(CLI::App& app, LoadArgs& args);

// Runs `info`: loads args.file as `load` does and prints the load lines, then,
// whenever a reader ran, the ranges the file writes and the checksums of the
// send span and of the EPROM's capacity (the lines are listed in the
// command's help). Returns the exit status: 0 for a good load, 1 for anything
// else, a file that changed while it was read included (then on stderr, with
// no info lines).
[[nodiscard]] int RunInfoCommand(const LoadArgs& args);

} // namespace marbek::cli
