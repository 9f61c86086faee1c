#include "DeviceCommands.h"

#include "ConsoleOutput.h"
#include "WatchedSend.h"
#include "app/Send.h"
#include "core/BinReader.h"
#include "core/RecordFile.h"
#include "core/IntText.h"
#include "link/TestConnection.h"

#include <iostream>

namespace marbek::cli {
namespace {

int ExitStatus(const DialogueResult& result) { return result.Succeeded() ? 0 : 1; }

// Loads that leave nothing worth sending: past 0xFFFF, not opened, a bad
// record (or no reader for the file at all, or an offset that is not a number).
bool StopsTheSend(const LoadReport& report) {
    if (!report.result) {
        return true;
    }
    const std::uint32_t code = *report.result;
    if (ReadsRecords(report.reader)) {
        return code == HEX_PAST_END || code == HEX_NOT_OPEN || code == HEX_BAD_RECORD;
    }
    return code == BIN_TOO_LARGE || code == BIN_NOT_OPEN;
}

void AddResetOption(CLI::App& command, std::optional<std::string>& resetMs) {
    command.add_option("--reset", resetMs, "pulse the target's reset for MS milliseconds");
}

} // namespace

CLI::App* AddPortsCommand(CLI::App& app) {
    return app.add_subcommand("ports", "List the serial ports, one device path a line");
}

CLI::App* AddTestCommand(CLI::App& app, PortArgs& args) {
    CLI::App* test = app.add_subcommand("test", "Test the connection: show the box's firmware and status");
    AddPortOptions(*test, args);
    return test;
}

CLI::App* AddResetCommand(CLI::App& app, PortArgs& args) {
    CLI::App* reset = app.add_subcommand("reset", "Reset the box with a DTR pulse");
    AddPortOptions(*reset, args);
    return reset;
}

CLI::App* AddSendCommand(CLI::App& app, SendArgs& args) {
    CLI::App* send = app.add_subcommand("send", "Load a file and send it to the box");
    AddLoadOptions(*send, args.load);
    send->add_flag("--verify", args.verify, "let the box verify the data");
    AddResetOption(*send, args.resetMs);
    send->add_flag("--log", args.log, "write the transfer to EpromOrbaMem1.log / EpromOrbaMem2.log");
    send->add_flag("--watch", args.watch,
                   "after the send, send again each time FILE changes (Ctrl-C ends, with status 0)");
    AddPortOptions(*send, args.port);
    return send;
}

CLI::App* AddSwitchCommand(CLI::App& app, SwitchArgs& args) {
    CLI::App* sw = app.add_subcommand("switch", "Make SRAM half 1 or 2 the active one");
    sw->add_option("HALF", args.half, "SRAM half")->required()->check(CLI::IsMember({1, 2}));
    AddResetOption(*sw, args.resetMs);
    sw->add_flag("--log", args.log, "write the switch to EpromOrbaSwitch1.log / EpromOrbaSwitch2.log");
    AddPortOptions(*sw, args.port);
    return sw;
}

int RunPortsCommand() {
    for (const std::string& port : SerialPorts()) {
        std::cout << port << '\n';
    }
    return 0;
}

int RunTestCommand(const PortArgs& args) {
    LinkSession session(args);
    return ExitStatus(TestConnection(session.GetLink(), StdoutMemo()));
}

int RunResetCommand(const PortArgs& args) {
    LinkSession session(args);
    return ExitStatus(ResetEmulator(session.GetLink(), StdoutMemo()));
}

bool LoadAndSend(const SendArgs& args, Link& link, LoadReport* loaded) {
    ImageSet images;
    const LoadReport report = LoadAndPrint(images, args.load);
    if (loaded != nullptr) {
        *loaded = report;
    }
    // Unattended, only a good load goes out: a file with no data or too
    // much for the EPROM is more likely a broken build than the image wanted.
    if (args.watch ? !SendsWhenWatched(report) : StopsTheSend(report)) {
        return false;
    }
    SendControls controls;
    controls.download.reset = args.resetMs.has_value();
    controls.download.resetTimeText = args.resetMs.value_or("50");
    controls.download.verify = args.verify;
    controls.logging = args.log;
    const auto result =
        RunSend(args.load.image - 1, images, controls, link, StdoutMemo(), TerminalProgress());
    return result && result->Succeeded();
}

int RunSendCommand(const SendArgs& args) {
    if (args.watch) {
        return RunWatchedSend(args);
    }
    LinkSession session(args.port);
    return LoadAndSend(args, session.GetLink()) ? 0 : 1;
}

int RunSwitchCommand(const SwitchArgs& args) {
    ImageSet images;
    sMemory& record = images.Mem(args.half);
    if (args.resetMs) {
        const auto ms = TryStrToInt(*args.resetMs);
        if (!ms) {
            std::cerr << "marbek-cli: " << IntConversionErrorText(*args.resetMs) << '\n';
            return 1;
        }
        record.MirReset = 1;
        record.MirResetTime = *ms;
    }
    SendControls controls;
    controls.logging = args.log;
    LinkSession session(args.port);
    const int entry = args.half == 1 ? ENTRY_SWITCH1 : ENTRY_SWITCH2;
    const auto result = RunSend(entry, images, controls, session.GetLink(), StdoutMemo(), {});
    return result && result->Succeeded() ? 0 : 1;
}

} // namespace marbek::cli
