#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace marbek::cli {

// Arguments of `marbek-cli load`.
struct LoadArgs {
    std::string file;
    int image = 1;
    std::string type = "27512";
    std::string offset = "0";
    bool dump = false;
};

// Adds the `load` subcommand with its options bound to args.
CLI::App* AddLoadCommand(CLI::App& app, LoadArgs& args);

// Runs `load`: prints the memo lines of an open (and with --dump the dump)
// to stdout, errors to stderr. Returns the exit status: 0 for a good load,
// 1 for any other result or an error.
[[nodiscard]] int RunLoadCommand(const LoadArgs& args);

} // namespace marbek::cli
