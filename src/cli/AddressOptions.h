#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace marbek::cli {

struct LoadArgs;

// Where a file's bytes go: --base (record files), --split and --lane.
struct AddressArgs {
    std::optional<std::uint32_t> base; // the file address that is the EPROM's address 0
    std::uint32_t split = 1;           // EPROMs (and boxes) the image is dealt to: 1, 2 or 4
    std::optional<std::uint32_t> lane; // load and info: the lane to show, below split
};

// Adds --base and --split to a subcommand.
void AddBaseAndSplitOptions(CLI::App& command, AddressArgs& args);

// Adds --lane to a subcommand that has --split.
void AddLaneOption(CLI::App& command, AddressArgs& args);

// Throws CLI::ValidationError (a usage error) for what the options cannot
// mean together: --base with a binary file, --lane without --split or not
// below it, and a --split whose EPROMs together hold more than a 64 KB image.
void CheckAddressOptions(const LoadArgs& args);

} // namespace marbek::cli
