#include "Commands.h"
#include "ConsoleOutput.h"
#include "app/About.h"
#include "core/PrintableText.h"
#include "os/ProgramArguments.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

namespace {

constexpr int kUsageError = 2;

// A usage error's lines: the hint, then the reason last, where a user (and
// a script's tail -1) looks first; as JSON, a "result" after them.
int UsageError(const std::string& hint, const std::string& command, const std::string& why) {
    std::cerr << hint << "\nmarbek-cli: " << why << '\n';
    marbek::cli::Out().NoteLastLine(why);
    marbek::cli::Out().EndCommand(command, kUsageError);
    return kUsageError;
}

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
    marbek::cli::SelectOutput(marbek::cli::WantsJson(argc, argv));
    CLI::App app{"marbek-cli: load images and send them to an ORBA EPROM emulator"};
    app.set_version_flag("--version", marbek::VersionText("marbek-cli"));
    app.require_subcommand(1);
    marbek::cli::Commands commands(app);
    app.footer("Environment:\n"
               "  MARBEK_PORT  the port when a command is given neither --port nor --simulator\n"
               "  MARBEK_TYPE  the EPROM type when a command is given no --type\n"
               "An option always wins over its variable.");

    // CLI11 would say only that the word was not expected.
    if (argc > 1 && argv[1][0] != '-' && !IsCommand(app, argv[1])) {
        return UsageError("Run with --help for the commands.", {},
                          "unknown command '" + marbek::PrintableText(argv[1]) + "'");
    }
    try {
        app.parse(argc, argv);
        commands.ApplyEnvironment();
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(e); // --help, --version
        }
        return UsageError("Run with --help for more information.",
                          argc > 1 && IsCommand(app, argv[1]) ? argv[1] : "", e.what());
    }

    int status = 1;
    try {
        status = commands.Run();
    } catch (const std::exception& e) {
        marbek::cli::PrintStatusLine(e.what());
    }
    marbek::cli::Out().EndCommand(commands.Name(), status, {}, commands.ResultExtra());
    return status;
}
