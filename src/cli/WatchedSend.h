#pragma once

#include "DeviceCommands.h"
#include "app/ImageLoad.h"

#include <functional>

namespace marbek::cli {

struct SendArgs;

// One send of the watch: loads the file and sends it (to one box, or to
// every box of a split send), storing what the load reported in *loaded.
using WatchSend = std::function<SendEnd(LoadReport* loaded)>;

// `send --watch`: sends the file once, then again each time it changes and
// has settled, until Ctrl-C (or SIGTERM, SIGHUP). FILE may be a symbolic
// link (or lie behind a folder link): a change of the file it leads to, or
// of where it leads, counts, and so does a folder on its way replaced by
// another; changes of other files do not. A change is sent once the file
// has settled (os/SettledChange.h, args.settleMs). A load that is not sent
// (see TakesChangedFile) is reported on stderr, so the box keeps the last
// good image. A stop signal during a send stops that send at its next step
// (the send's link must stop on the first signal) and says so at once; the
// watch then ends. Returns 0 when ended by a signal, 1 when the file can no
// longer be watched.
[[nodiscard]] int RunWatchedSend(const SendArgs& args, const WatchSend& send);

} // namespace marbek::cli
