#pragma once

#include "DeviceCommands.h"
#include "InfoCommand.h"
#include "LoadCommand.h"

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace marbek::cli {

// Every subcommand of marbek-cli with its arguments.
class Commands {
  public:
    // Defines the subcommands on app.
    explicit Commands(CLI::App& app);

    // After parsing: the defaults from the environment (MARBEK_PORT,
    // MARBEK_TYPE) for what the chosen command was not given. Throws
    // CLI::ValidationError for a value that the option would refuse, and for
    // the address options and a --checksum that do not fit the EPROM type so
    // made final (CheckAddressOptions, CheckChecksumOption).
    void ApplyEnvironment();

    // After parsing: runs the chosen command; returns its exit status.
    [[nodiscard]] int Run() const;

    // After parsing: the chosen command's name ("send").
    [[nodiscard]] std::string Name() const;

    // After parsing: fields of the command's last "result" beyond the
    // usual: "watch_ended" for the end of `send --watch`.
    [[nodiscard]] std::vector<JsonField> ResultExtra() const;

  private:
    LoadArgs load_;
    LoadArgs info_;
    bool portsPlain_ = false;
    PortArgs test_;
    PortArgs reset_;
    SendArgs send_;
    SwitchArgs switch_;
    CLI::App* loadCmd_;
    CLI::App* infoCmd_;
    CLI::App* portsCmd_;
    CLI::App* testCmd_;
    CLI::App* resetCmd_;
    CLI::App* sendCmd_;
    CLI::App* switchCmd_;
    bool json_ = false; // read before parsing (WantsJson); here so that every command takes it
};

// True when the arguments ask for --json (before a "--" that ends the
// options), so that even a usage error ends with a "result" object.
[[nodiscard]] bool WantsJson(int argc, const char* const* argv);

} // namespace marbek::cli
