#pragma once

#include "LinkSession.h"
#include "LoadCommand.h"
#include "app/Send.h"
#include "os/SettledChange.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace marbek::cli {

// `send FILE [load options] [--verify] [--reset MS] [--log] [--watch [--settle MS]]` and the
// port options.
struct SendArgs {
    LoadArgs load;
    PortArgs port;
    bool verify = false;
    std::optional<std::int32_t> resetMs;
    bool log = false;
    bool watch = false;
    // --settle: how long a watched file must stay the same before it is sent
    int settleMs = static_cast<int>(os::kSettleTime.count());
};

// `switch 1|2 [--reset MS] [--log]` and the port options.
struct SwitchArgs {
    int half = 1;
    PortArgs port;
    std::optional<std::int32_t> resetMs;
    bool log = false;
};

CLI::App* AddPortsCommand(CLI::App& app, bool& plain);
CLI::App* AddTestCommand(CLI::App& app, PortArgs& args);
CLI::App* AddResetCommand(CLI::App& app, PortArgs& args);
CLI::App* AddSendCommand(CLI::App& app, SendArgs& args);
CLI::App* AddSwitchCommand(CLI::App& app, SwitchArgs& args);

// Each prints the memo lines to stdout and returns the exit status:
// 0 when every step succeeded, 1 when one failed (send and switch: also when
// the log file asked for was not written or is incomplete), 128 + the signal
// when SIGINT, SIGTERM or SIGHUP cancelled the dialogue ("Transfer cancelled").
[[nodiscard]] int RunPortsCommand(bool plain);
[[nodiscard]] int RunTestCommand(const PortArgs& args);
[[nodiscard]] int RunResetCommand(const PortArgs& args);
[[nodiscard]] int RunSendCommand(const SendArgs& args);
[[nodiscard]] int RunSwitchCommand(const SwitchArgs& args);

// A command ended by a signal exits as shells report one: 128 + its number.
inline constexpr int kSignalExitBase = 128;

// How one send of `send` ended.
struct SendEnd {
    int exitStatus = 1; // 0, 1, or 128 + the signal that cancelled it
    bool sent = false;  // every step of the dialogue succeeded, whatever became of the log
};

// The option controls a send of args reads: reset, its time, verify, log.
[[nodiscard]] SendControls SendControlsFor(const SendArgs& args);

// Loads args.load.file into images for a send, printing the load lines;
// loaded, when given, receives what the load reported. True when the load
// goes out: a good load (a watch's changed file: TakesChangedFile). A plain
// send says why not on stderr; the watch says it in a line of its own.
[[nodiscard]] bool LoadForSend(const SendArgs& args, ImageSet& images, LoadReport* loaded);

// One send of `send`: loads args.load.file into fresh images, printing the
// load lines, and sends it over link unless LoadForSend says no. When
// loaded is given, it receives what the load reported.
[[nodiscard]] SendEnd SendFileOnce(const SendArgs& args, Link& link, LoadReport* loaded = nullptr);

} // namespace marbek::cli
