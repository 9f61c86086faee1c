#pragma once

namespace marbek::cli {

// marbek-cli itself carries no serial port support: loading the Qt
// libraries costs more at every start than a whole 64 KB load, and most runs
// only load. Commands that need a real serial port are carried out by
// marbek-cli-serial, the same program built with that support.

// True in marbek-cli-serial.
[[nodiscard]] constexpr bool HasSerialSupport() noexcept {
    return MARBEK_SERIAL_IN_PROCESS != 0;
}

// Replaces this process with marbek-cli-serial and the same arguments.
// The helper is looked up from this program's real path (/proc/self/exe,
// symbolic links resolved): first beside it (the build tree), then in
// MARBEK_SERIAL_HELPER_DIR relative to its folder (the installed layout,
// ../libexec/marbek/). Never through PATH or the working directory, so that
// neither can change what runs. Returns only when no helper could be run,
// with the exit status to use (1), after printing to stderr each place
// looked at and why it failed there.
[[nodiscard]] int ExecSerialHelper(char** argv);

} // namespace marbek::cli
