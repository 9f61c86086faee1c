#include "Commands.h"
#include "SerialHelper.h"
#include "core/PrintableText.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#if MARBEK_SERIAL_IN_PROCESS
#include <QCoreApplication>
#endif

namespace {

constexpr int kUsageError = 2;

// True when word names a subcommand of app.
bool IsCommand(CLI::App& app, const std::string& word) {
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == word) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"marbek-cli: load images and send them to an ORBA EPROM emulator"};
    app.set_version_flag("--version", "marbek-cli " MARBEK_VERSION);
    app.require_subcommand(1);
    const marbek::cli::Commands commands(app);

    // CLI11 would say only that the word was not expected.
    if (argc > 1 && argv[1][0] != '-' && !IsCommand(app, argv[1])) {
        std::cerr << "marbek-cli: unknown command '" << marbek::PrintableText(argv[1])
                  << "'\nRun with --help for the commands.\n";
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kUsageError;
    }

    if (commands.NeedsSerialPort() && !marbek::cli::HasSerialSupport()) {
        return marbek::cli::ExecSerialHelper(argv);
    }
#if MARBEK_SERIAL_IN_PROCESS
    // Qt's serial port wants an event dispatcher on its thread; without an
    // application object it warns on stderr at every open. Qt sees no arguments.
    int qtArgc = 1;
    const QCoreApplication qt(qtArgc, argv);
#endif
    try {
        return commands.Run();
    } catch (const std::exception& e) {
        std::cerr << "marbek-cli: " << e.what() << '\n';
        return 1;
    }
}
