#pragma once

namespace marbek::sim {

// Turns SIGINT, SIGTERM and SIGHUP into a readable byte on a pipe, so that
// a poll() loop can end cleanly (write its files, remove its link) instead of
// dying inside a handler. SIGPIPE is ignored: a reader of stdout that went
// away must not kill the box.
//
// Returns the pipe's read end (non-blocking, close-on-exec); it becomes
// readable once a stop signal arrived. Call once per process. Throws
// std::runtime_error when the pipe or a handler cannot be set up.
[[nodiscard]] int InstallStopSignals();

} // namespace marbek::sim
