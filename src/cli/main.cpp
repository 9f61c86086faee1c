#include "LoadCommand.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

namespace {

constexpr int kUsageError = 2;

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"marbek-cli: load images and send them to an ORBA EPROM emulator"};
    app.set_version_flag("--version", "marbek-cli " MARBEK_VERSION);
    app.require_subcommand(1);

    marbek::cli::LoadArgs loadArgs;
    CLI::App* load = marbek::cli::AddLoadCommand(app, loadArgs);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;
    }

    try {
        if (load->parsed()) {
            return marbek::cli::RunLoadCommand(loadArgs);
        }
    } catch (const std::exception& e) {
        std::cerr << "marbek-cli: " << e.what() << '\n';
        return 1;
    }
    return kUsageError;
}
