#pragma once

#include "app/ImageLoad.h"

namespace marbek::cli {

struct SendArgs;

// `send --watch`: sends the file once, then again each time it changes and
// has settled, until Ctrl-C (or SIGTERM, SIGHUP). FILE may be a symbolic
// link (or lie behind a folder link): a change of the file it leads to, or
// of where it leads, counts; changes of other files do not. A change is
// sent once the file has settled (os/SettledChange.h, args.settleMs). A
// load that is not sent (see TakesChangedFile) is reported on stderr, so the box keeps the last
// good image. Returns 0 when stopped by a signal, 1 when the file can no longer be watched.
[[nodiscard]] int RunWatchedSend(const SendArgs& args);

} // namespace marbek::cli
