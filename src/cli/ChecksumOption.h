#pragma once

#include <CLI/CLI.hpp>

namespace marbek::cli {

struct LoadArgs;

// Adds --checksum KIND@ADDR[:FROM-TO] (core/Checksum.h) to a subcommand.
void AddChecksumOption(CLI::App& command, LoadArgs& args);

// Throws CLI::ValidationError (a usage error) when the checksum does not fit
// the EPROM of --type (times --split), naming it. Runs once the type is
// final (after MARBEK_TYPE).
void CheckChecksumOption(const LoadArgs& args);

} // namespace marbek::cli
