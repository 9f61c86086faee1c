#include "Commands.h"
#include "app/About.h"
#include "core/PrintableText.h"
#include "os/ProgramArguments.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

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
    // File names and other arguments as UTF-8, whatever the system's code page.
    marbek::os::ProgramArguments arguments(argc, argv);
    argc = arguments.Argc();
    argv = arguments.Argv();
    CLI::App app{"marbek-cli: load images and send them to an ORBA EPROM emulator"};
    app.set_version_flag("--version", marbek::VersionText("marbek-cli"));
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

    try {
        return commands.Run();
    } catch (const std::exception& e) {
        std::cerr << "marbek-cli: " << e.what() << '\n';
        return 1;
    }
}
