#include "DeviceCommands.h"

#include "ConsoleOutput.h"
#include "SplitSend.h"
#include "SummaryLine.h"
#include "WatchedSend.h"
#include "app/ChangedFile.h"
#include "app/OptionRules.h"
#include "app/Send.h"
#include "core/Memory.h"
#include "link/TestConnection.h"
#include "os/SettledChange.h"
#include "os/StopSignals.h"

#include <string_view>

namespace marbek::cli {
namespace {

// The exit status of a dialogue. Its last line on stderr says how it
// ended: the summary (made only then) when it succeeded, otherwise what
// failed and why.
template <typename MakeSummary>
int ExitStatus(const DialogueResult& result, std::string_view command, const MakeSummary& summary) {
    if (result.Succeeded()) {
        const Summary said = summary();
        PrintStatusLine(said.line);
        Out().NoteSummary(said.fields);
        return 0;
    }
    if (result.cancelled) {
        PrintStatusLine(std::string(command) + " cancelled");
        return kSignalExitBase + os::FirstStopSignal();
    }
    std::string why = FailureText(result);
    if (why.starts_with("cannot open /dev/") && why.ends_with("Permission denied")) {
        why += " (is the user in the dialout group?)";
    }
    if (result.step == STATUS_OPEN_FAILED) {
        PrintStatusLine(why);
    } else {
        PrintStatusLine(std::string(command) + " failed: " + why);
    }
    return 1;
}

// The exit status of a send or switch: that of its dialogue, and 1 when the
// log file asked for was not written or is incomplete, since the record the
// user wanted is missing. That is said on stderr too: as the last line, or
// before the line that says why the dialogue failed.
template <typename MakeSummary>
int SendExitStatus(const std::optional<SendResult>& result, std::string_view command,
                   const MakeSummary& summary) {
    if (!result) {
        return 1;
    }
    if (!result->LogComplete()) {
        PrintStatusLine(result->logFault);
        if (result->Succeeded()) {
            return 1;
        }
    }
    return ExitStatus(*result, command, summary);
}

// --reset MS, read once by the option rule: a number from here on.
void AddResetOption(CLI::App& command, std::optional<std::int32_t>& resetMs) {
    // The callback writes through the reference while the command line is parsed, so resetMs must
    // outlive the parse. It stays empty without --reset, which is how the commands tell "no reset"
    // from a given time.
    command
        .add_option_function<std::string>(
            "--reset", [&resetMs](const std::string& text) { resetMs = ReadResetTime(text); },
            "pulse the target's reset for MS milliseconds (" + std::to_string(kMinResetTime) +
                " to " + std::to_string(kMaxResetTime) + ")")
        ->type_name("MS")
        ->check(
            CLI::Validator([](const std::string& text) { return ResetTimeProblem(text); }, "MS"));
}

// The help text quotes settleMs as it stands at this call, so the caller's default must be in
// place before the option is added. The option is returned so that the caller can tie it to
// --watch.
CLI::Option* AddSettleOption(CLI::App& command, int& settleMs) {
    const auto least = static_cast<int>(os::kMinSettleTime.count());
    const auto most = static_cast<int>(os::kMaxSettleTime.count());
    return command
        .add_option("--settle", settleMs,
                    "with --watch: send a change once FILE has stayed the same for MS "
                    "milliseconds (" +
                        std::to_string(least) + " to " + std::to_string(most) + ", default " +
                        std::to_string(settleMs) + ")")
        ->type_name("MS")
        ->check(CLI::Range(least, most));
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
    CLI::Option* watch = send->add_flag(
        "--watch", args.watch,
        "after the send, send again each time FILE changes (Ctrl-C ends, with status 0)");
    // With needs, --settle without --watch is a usage error instead of a value that a single send
    // would pass over.
    AddSettleOption(*send, args.settleMs)->needs(watch);
    AddPortOptions(*send, args.port);
    return send;
}

CLI::App* AddSwitchCommand(CLI::App& app, SwitchArgs& args) {
    CLI::App* sw = app.add_subcommand("switch", "Make SRAM half 1 or 2 the active one");
    // The check keeps half to 1 or 2 before RunSwitchCommand uses it to pick the image record and
    // the entry.
    sw->add_option("HALF", args.half, "SRAM half")->required()->check(CLI::IsMember({1, 2}));
    AddResetOption(*sw, args.resetMs);
    sw->add_flag("--log", args.log,
                 "write the switch to EpromOrbaSwitch1.log / EpromOrbaSwitch2.log");
    AddPortOptions(*sw, args.port);
    return sw;
}

int RunPortsCommand(bool plain) {
    for (const SerialPortDetails& port : ListSerialPortDetails()) {
        Out().Print({"port", plain ? port.device : PortLine(port), PortFields(port)});
    }
    return 0;
}

int RunTestCommand(const PortArgs& args) {
    // Started before the session, so the time in the summary includes the search for the box when
    // no port was named.
    const Stopwatch time;
    LinkSession session(args);
    Link& link = session.GetLink();
    return ExitStatus(TestConnection(link, StdoutMemo(args.quiet)), "test",
                      [&] { return TestSummary(link.choice.text, time.Seconds()); });
}

int RunResetCommand(const PortArgs& args) {
    const Stopwatch time;
    LinkSession session(args);
    Link& link = session.GetLink();
    return ExitStatus(ResetEmulator(link, StdoutMemo(args.quiet)), "reset",
                      [&] { return ResetSummary(link.choice.text, time.Seconds()); });
}

SendControls SendControlsFor(const SendArgs& args) {
    SendControls controls;
    // The reset flag and its time travel apart: without --reset the flag is false and the time is
    // merely filled with the default.
    controls.download.reset = args.resetMs.has_value();
    controls.download.resetTime = args.resetMs.value_or(kDefaultResetTimeMs);
    controls.download.verify = args.verify;
    controls.logging = args.log;
    return controls;
}

namespace {

// Whether a send of args sends the load of report (LoadForSend).
bool LoadGoesOut(const SendArgs& args, const LoadReport& report) {
    // Unattended, only a good load goes out: a file with no data or too
    // much for the EPROM is more likely a broken build than the image wanted.
    if (args.watch) {
        return TakesChangedFile(report); // the watch says why not in a line of its own
    }
    if (!report.WorthSending()) {
        PrintLoadProblem(report, args.load.file, ": not sent");
        return false;
    }
    return true;
}

} // namespace

bool LoadForSend(const SendArgs& args, ImageSet& images, LoadReport* loaded) {
    const LoadReport report = LoadAndPrint(images, args.load, args.port.quiet);
    if (loaded != nullptr) {
        *loaded = report;
    }
    return LoadGoesOut(args, report);
}

SendEnd SendFileOnce(const SendArgs& args, Link& link, LoadReport* loaded) {
    const Stopwatch time;
    ImageSet images;
    if (!LoadForSend(args, images, loaded)) {
        return {};
    }
    const auto result = RunSend(ImageEntryFor(args.load.image), images, SendControlsFor(args), link,
                                StdoutMemo(args.port.quiet), Out().Progress(args.port.quiet));
    const sMemory& record = images.Mem(args.load.image);
    const auto summary = [&] {
        return SentSummary(record.ByteCount, link.choice.text, time.Seconds(), record.Crc16,
                           args.verify);
    };
    return {SendExitStatus(result, "send", summary), result && result->Succeeded()};
}

int RunSendCommand(const SendArgs& args) {
    if (args.load.address.split > 1) {
        return RunSplitSend(args);
    }
    LinkSession session(args.port);
    if (args.watch) {
        return RunWatchedSend(args, [&](LoadReport* loaded) {
            return SendFileOnce(args, session.GetLink(), loaded);
        });
    }
    return SendFileOnce(args, session.GetLink()).exitStatus;
}

int RunSwitchCommand(const SwitchArgs& args) {
    ImageSet images;
    sMemory& record = images.Mem(args.half);
    // The switch carries its reset in the image record, unlike send, which puts it into
    // SendControls. No file is loaded here; the rest of images stays as constructed.
    if (args.resetMs) {
        record.MirReset = 1;
        record.MirResetTime = *args.resetMs;
    }
    SendControls controls;
    controls.logging = args.log;
    const Stopwatch time;
    LinkSession session(args.port);
    Link& link = session.GetLink();
    const int entry = SwitchEntryFor(args.half);
    const auto result = RunSend(entry, images, controls, link, StdoutMemo(args.port.quiet), {});
    // The summary gets the reset time back from the record, or -1 when no --reset was given.
    return SendExitStatus(result, "switch", [&] {
        return SwitchSummary(args.half, link.choice.text, time.Seconds(),
                             args.resetMs ? record.MirResetTime : -1);
    });
}

} // namespace marbek::cli
