#include "Commands.h"

#include "ChecksumOption.h"

#include <utility>

namespace marbek::cli {

Commands::Commands(CLI::App& app)
    : loadCmd_(AddLoadCommand(app, load_)), infoCmd_(AddInfoCommand(app, info_)),
      portsCmd_(AddPortsCommand(app, portsPlain_)), testCmd_(AddTestCommand(app, test_)),
      resetCmd_(AddResetCommand(app, reset_)), sendCmd_(AddSendCommand(app, send_)),
      switchCmd_(AddSwitchCommand(app, switch_)) {
    for (CLI::App* command :
         {loadCmd_, infoCmd_, portsCmd_, testCmd_, resetCmd_, sendCmd_, switchCmd_}) {
        command->add_flag("--json", json_,
                          "print JSON Lines on stdout instead of the text: one object a line, "
                          "the last a \"result\" (see marbek-cli(1))");
    }
}

bool WantsJson(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            return false;
        }
        if (word == "--json") {
            return true;
        }
    }
    return false;
}

void Commands::ApplyEnvironment() {
    const std::pair<CLI::App*, LoadArgs*> loads[] = {
        {loadCmd_, &load_}, {infoCmd_, &info_}, {sendCmd_, &send_.load}};
    for (const auto& [command, args] : loads) {
        if (command->parsed()) {
            ApplyTypeVariable(*command, *args);
            // Against the type just made final.
            CheckAddressOptions(*args);
            CheckChecksumOption(*args);
        }
    }
    const std::pair<CLI::App*, PortArgs*> ports[] = {{testCmd_, &test_},
                                                     {resetCmd_, &reset_},
                                                     {sendCmd_, &send_.port},
                                                     {switchCmd_, &switch_.port}};
    for (const auto& [command, args] : ports) {
        if (command->parsed()) {
            ApplyPortVariable(*command, *args);
        }
    }
}

int Commands::Run() const {
    if (loadCmd_->parsed()) {
        return RunLoadCommand(load_);
    }
    if (infoCmd_->parsed()) {
        return RunInfoCommand(info_);
    }
    if (portsCmd_->parsed()) {
        return RunPortsCommand(portsPlain_);
    }
    if (testCmd_->parsed()) {
        return RunTestCommand(test_);
    }
    if (resetCmd_->parsed()) {
        return RunResetCommand(reset_);
    }
    if (sendCmd_->parsed()) {
        return RunSendCommand(send_);
    }
    // Switch is what remains when no other command was parsed, so Run relies on a subcommand
    // having been chosen.
    return RunSwitchCommand(switch_);
}

std::string Commands::Name() const {
    for (const CLI::App* command :
         {loadCmd_, infoCmd_, portsCmd_, testCmd_, resetCmd_, sendCmd_, switchCmd_}) {
        if (command->parsed()) {
            return command->get_name();
        }
    }
    return {};
}

std::vector<JsonField> Commands::ResultExtra() const {
    if (sendCmd_->parsed() && send_.watch) {
        return {{"watch_ended", true}};
    }
    return {};
}

} // namespace marbek::cli
