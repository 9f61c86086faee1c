#include "DeviceCommands.h"

#include "ConsoleOutput.h"
#include "SplitSend.h"
#include "WatchedSend.h"
#include "app/Send.h"
#include "core/IntText.h"
#include "core/Memory.h"
#include "core/PrintableText.h"
#include "link/TestConnection.h"
#include "os/StopSignals.h"

#include <iostream>
#include <string_view>

namespace marbek::cli {
namespace {

// The exit status of a dialogue; a failure also gets its last line on
// stderr, saying what failed and why.
int ExitStatus(const DialogueResult& result, std::string_view command) {
    if (result.Succeeded()) {
        return 0;
    }
    if (result.cancelled) {
        std::cerr << "marbek-cli: " << command << " cancelled\n";
        return kSignalExitBase + os::FirstStopSignal();
    }
    std::string why = FailureText(result);
    if (why.starts_with("cannot open /dev/") && why.ends_with("Permission denied")) {
        why += " (is the user in the dialout group?)";
    }
    if (result.step == STATUS_OPEN_FAILED) {
        std::cerr << "marbek-cli: " << why << '\n';
    } else {
        std::cerr << "marbek-cli: " << command << " failed: " << why << '\n';
    }
    return 1;
}

// The exit status of a send or switch: that of its dialogue, and 1 when the
// log file asked for was not written or is incomplete, since the record the
// user wanted is missing. That is said on stderr too.
int SendExitStatus(const std::optional<SendResult>& result, std::string_view command) {
    if (!result) {
        return 1;
    }
    if (!result->LogComplete()) {
        std::cerr << "marbek-cli: " << result->logFault << '\n';
    }
    const int status = ExitStatus(*result, command);
    return status == 0 && !result->LogComplete() ? 1 : status;
}

// The reset time as the window's field takes it: 0 to 999, decimal digits
// only. Checked before the port opens, so that nothing else can reach the
// box in its place ("0x1000D" once went out as R1000D).
std::string ResetTimeProblem(const std::string& text) {
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    return digits ? std::string()
                  : "'" + PrintableText(text) + "' is not a reset time of 0 to 999 ms";
}

void AddResetOption(CLI::App& command, std::optional<std::string>& resetMs) {
    command
        .add_option("--reset", resetMs, "pulse the target's reset for MS milliseconds (0 to 999)")
        ->type_name("MS")
        ->check(
            CLI::Validator([](const std::string& text) { return ResetTimeProblem(text); }, "MS"));
}

} // namespace

CLI::App* AddPortsCommand(CLI::App& app, bool& plain) {
    CLI::App* ports = app.add_subcommand(
        "ports", "List the serial ports, one a line: device, description, manufacturer, "
                 "USB vendor:product and serial number, tab-separated");
    ports->add_flag("--plain", plain, "the device paths alone");
    return ports;
}

CLI::App* AddTestCommand(CLI::App& app, PortArgs& args) {
    CLI::App* test =
        app.add_subcommand("test", "Test the connection: show the box's firmware and status");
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
    send->add_flag("--log", args.log,
                   "write the transfer to EpromOrbaMem1.log / EpromOrbaMem2.log");
    send->add_flag(
        "--watch", args.watch,
        "after the send, send again each time FILE changes (Ctrl-C ends, with status 0)");
    AddPortOptions(*send, args.port);
    return send;
}

CLI::App* AddSwitchCommand(CLI::App& app, SwitchArgs& args) {
    CLI::App* sw = app.add_subcommand("switch", "Make SRAM half 1 or 2 the active one");
    sw->add_option("HALF", args.half, "SRAM half")->required()->check(CLI::IsMember({1, 2}));
    AddResetOption(*sw, args.resetMs);
    sw->add_flag("--log", args.log,
                 "write the switch to EpromOrbaSwitch1.log / EpromOrbaSwitch2.log");
    AddPortOptions(*sw, args.port);
    return sw;
}

int RunPortsCommand(bool plain) {
    for (const std::string& line : SerialPortLines(plain)) {
        std::cout << line << '\n';
    }
    return 0;
}

int RunTestCommand(const PortArgs& args) {
    LinkSession session(args);
    return ExitStatus(TestConnection(session.GetLink(), StdoutMemo()), "test");
}

int RunResetCommand(const PortArgs& args) {
    LinkSession session(args);
    return ExitStatus(ResetEmulator(session.GetLink(), StdoutMemo()), "reset");
}

SendControls SendControlsFor(const SendArgs& args) {
    SendControls controls;
    controls.download.reset = args.resetMs.has_value();
    controls.download.resetTimeText = args.resetMs.value_or(std::to_string(kDefaultResetTimeMs));
    controls.download.verify = args.verify;
    controls.logging = args.log;
    return controls;
}

SendEnd SendFileOnce(const SendArgs& args, Link& link, LoadReport* loaded) {
    ImageSet images;
    const LoadReport report = LoadAndPrint(images, args.load);
    if (loaded != nullptr) {
        *loaded = report;
    }
    // Unattended, only a good load goes out: a file with no data or too
    // much for the EPROM is more likely a broken build than the image wanted.
    if (args.watch ? !SendsWhenWatched(report) : !report.WorthSending()) {
        if (!args.watch) { // the watch says why in a line of its own
            PrintLoadProblem(report, args.load.file, ": not sent");
        }
        return {};
    }
    const auto result = RunSend(ImageEntryFor(args.load.image), images, SendControlsFor(args), link,
                                StdoutMemo(), TerminalProgress());
    return {SendExitStatus(result, "send"), result && result->Succeeded()};
}

int RunSendCommand(const SendArgs& args) {
    if (args.load.address.split > 1) {
        return RunSplitSend(args);
    }
    if (args.watch) {
        return RunWatchedSend(args);
    }
    LinkSession session(args.port);
    return SendFileOnce(args, session.GetLink()).exitStatus;
}

int RunSwitchCommand(const SwitchArgs& args) {
    ImageSet images;
    sMemory& record = images.Mem(args.half);
    if (args.resetMs) {
        record.MirReset = 1;
        record.MirResetTime = StrToInt(*args.resetMs); // checked while parsing: 0 to 999
    }
    SendControls controls;
    controls.logging = args.log;
    LinkSession session(args.port);
    const int entry = SwitchEntryFor(args.half);
    const auto result = RunSend(entry, images, controls, session.GetLink(), StdoutMemo(), {});
    return SendExitStatus(result, "switch");
}

} // namespace marbek::cli
