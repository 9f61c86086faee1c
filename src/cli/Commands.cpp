#include "Commands.h"

namespace marbek::cli {

Commands::Commands(CLI::App& app)
    : loadCmd_(AddLoadCommand(app, load_)), infoCmd_(AddInfoCommand(app, info_)),
      portsCmd_(AddPortsCommand(app, portsPlain_)), testCmd_(AddTestCommand(app, test_)),
      resetCmd_(AddResetCommand(app, reset_)), sendCmd_(AddSendCommand(app, send_)),
      switchCmd_(AddSwitchCommand(app, switch_)) {}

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
    return RunSwitchCommand(switch_);
}

} // namespace marbek::cli
