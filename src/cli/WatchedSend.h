#pragma once

#include "app/ImageLoad.h"

namespace marbek::cli {

struct SendArgs;

// `send --watch`: sends the file once, then again each time it changes and
// has settled, until Ctrl-C (or SIGTERM, SIGHUP). FILE may be a symbolic
// link (or lie behind a folder link): a change of the file it leads to, or
// of where it leads, counts. A load that is not sent (see
// SendsWhenWatched) is reported on stderr, so the box keeps the last good
// image. Returns 0 when stopped by a signal, 1 when the file can no longer
// be watched.
[[nodiscard]] int RunWatchedSend(const SendArgs& args);

// Whether `send --watch` sends what a load read: only a good load of a
// whole file, one that reached its end record (a binary file: one that is
// not empty). Unattended, a writer that pauses for longer than the settle
// time leaves a file that loads well and is only its first part; and an
// emptied binary file would start the emulation on whatever the SRAM holds.
[[nodiscard]] bool SendsWhenWatched(const LoadReport& report) noexcept;

} // namespace marbek::cli
