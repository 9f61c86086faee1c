#pragma once

namespace marbek::cli {

struct SendArgs;

// `send --watch`: sends the file once, then again each time it changes and
// has settled, until Ctrl-C (or SIGTERM, SIGHUP). A load that fails is
// reported and sends nothing, so the box keeps the last good image. Returns
// 0 when stopped by a signal, 1 when the file can no longer be watched.
[[nodiscard]] int RunWatchedSend(const SendArgs& args);

} // namespace marbek::cli
