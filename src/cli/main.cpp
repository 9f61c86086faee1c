#include "Commands.h"
#include "SerialHelper.h"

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
    const marbek::cli::Commands commands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kUsageError;
    }

    if (commands.NeedsSerialPort() && !marbek::cli::HasSerialSupport()) {
        return marbek::cli::ExecSerialHelper(argv);
    }
    try {
        return commands.Run();
    } catch (const std::exception& e) {
        std::cerr << "marbek-cli: " << e.what() << '\n';
        return 1;
    }
}
