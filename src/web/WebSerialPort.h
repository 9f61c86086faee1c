#pragma once

#include "link/ComPort.h"

#include <memory>

namespace marbek::web {

// The port contract over the browser's Web Serial port that the page was
// granted (page/serial.js holds it as Module.serial). Every wait is a
// promise of the browser's: the blocking calls of the contract wait on it
// through ASYNCIFY, so the link's dialogues run on it unchanged.
//
// Open opens the granted port with the line settings (115200 8N2, no flow
// control) and starts reading into a queue; ReadChar takes a byte from the
// queue, waiting at most readConstant ms (PortTimeout when none came); a
// write must be taken by the browser within the write timeouts; ClearDTR and
// SetDTR are setSignals({dataTerminalReady}). Failures are PortError with
// the desktop ports' words: "Cannot open Web Serial port: no port chosen",
// "Cannot read from Web Serial port: the device is no longer there" (the
// adapter was unplugged), and the browser's own text otherwise.
[[nodiscard]] std::unique_ptr<ComPort> MakeWebSerialPort();

} // namespace marbek::web
