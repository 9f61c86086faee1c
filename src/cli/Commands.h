#pragma once

#include "DeviceCommands.h"
#include "InfoCommand.h"
#include "LoadCommand.h"

#include <CLI/CLI.hpp>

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
};

} // namespace marbek::cli
