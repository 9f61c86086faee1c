#pragma once

namespace marbek::os {

// Turns SIGINT, SIGTERM and SIGHUP into a readable byte on a pipe, so that
// a poll() loop can end cleanly (write its files, remove its link, report
// success) instead of dying inside a handler. A second stop signal while the
// first is still unanswered (the program is busy, say in the middle of a
// transfer) ends the process the default way, as users expect of a second
// Ctrl-C. Interrupted system calls are restarted where the system allows;
// poll() still returns early. SIGPIPE is ignored: a reader of stdout that
// went away must not kill the program.
//
// Returns the pipe's read end (non-blocking, close-on-exec); it becomes
// readable once a stop signal arrived. Call once per process. Throws
// std::runtime_error when the pipe or a handler cannot be set up.
[[nodiscard]] int InstallStopSignals();

} // namespace marbek::os
