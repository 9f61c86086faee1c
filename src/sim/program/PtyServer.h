#pragma once

#include "os/Waitable.h"
#include "sim/BoxEngine.h"
#include "sim/pty/PseudoTerminal.h"

namespace marbek::sim {

// Why ServeBox returned.
enum class ServeEnd {
    Stopped, // a stop signal arrived
    HungUp,  // the box hung up (a fault); the caller closes the terminal
};

// Serves the box on the master side of the pseudo-terminal until
// stop is signalled (os::InstallStopSignals) or the box hangs up. Time is the monotonic clock in
// microseconds since the call: each byte read from the host goes to the box
// at the time it was read, and each answer byte is written once it is due
// (poll waits to the microsecond, so a paced line keeps its pace). Answer
// bytes that the terminal cannot take yet (no host reading) wait, in order.
// Throws std::runtime_error when the master fails.
[[nodiscard]] ServeEnd ServeBox(BoxEngine& box, const PseudoTerminal& pty, os::Waitable stop);

} // namespace marbek::sim
