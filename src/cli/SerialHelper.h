#pragma once

namespace marbek::cli {

// marbek-cli itself carries no serial port support: loading the Qt
// libraries costs more at every start than a whole 64 KB load, and most runs
// only load. Commands that need a real serial port are carried out by
// marbek-cli-serial, the same program built with that support.

// True in marbek-cli-serial.
[[nodiscard]] constexpr bool HasSerialSupport() noexcept { return MARBEK_SERIAL_IN_PROCESS != 0; }

// Replaces this process with marbek-cli-serial and the same arguments,
// looked up beside this executable, then in ../libexec/marbek/. Returns only
// when that fails, with the exit status to use after the reason was printed.
[[nodiscard]] int ExecSerialHelper(char** argv);

} // namespace marbek::cli
