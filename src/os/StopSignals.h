#pragma once

#include "core/Result.h"
#include "os/Waitable.h"

namespace marbek::os {

// Turns SIGINT, SIGTERM and SIGHUP (on Windows: the console's Ctrl-C,
// Ctrl-Break and close events, as SIGINT and SIGTERM) into a Waitable that
// becomes signalled, so that a wait can end cleanly (write its files,
// remove its link, report success) instead of dying inside a handler. A
// second stop signal while the first is still unanswered (the program is
// busy, say in the middle of a transfer) ends the process the default way,
// as users expect of a second Ctrl-C. Interrupted system calls are restarted
// where the system allows; poll() still returns early. SIGPIPE is ignored: a
// reader of stdout that went away must not kill the program.
//
// Returns what becomes signalled once a stop signal arrived, and stays so;
// it lives as long as the process. A later call returns the same. Fails
// when the handlers cannot be set up ("cannot handle a stop signal: ...").
[[nodiscard]] Result<Waitable> InstallStopSignals();

// How many stop signals have arrived, and the first of them (0 while none
// has). Safe to ask at any time, also from a thread other than the main one.
[[nodiscard]] int StopSignalCount() noexcept;
[[nodiscard]] int FirstStopSignal() noexcept;

// The number of stop signals that ends the process the default way: 2
// unless set. A program that gives the first signal a meaning of its own
// (finish the running work, then end) and the second another (stop that
// work now) sets 3.
void SetStopSignalsThatKill(int count) noexcept;

// While one of these lives, in any thread, a stop signal that would end the
// process waits until the last one is gone, and then ends it: work that must
// not be cut off midway (a file being replaced, whose temporary file would
// be left behind) finishes first. Nests; cheap; harmless where the stop
// signals were never installed. Keep the work inside short: the user's
// second Ctrl-C waits for it.
class StopSignalEndDeferred {
  public:
    StopSignalEndDeferred() noexcept;
    ~StopSignalEndDeferred();
    StopSignalEndDeferred(const StopSignalEndDeferred&) = delete;
    StopSignalEndDeferred& operator=(const StopSignalEndDeferred&) = delete;
};

} // namespace marbek::os
