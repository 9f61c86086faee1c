#pragma once

#include "link/Link.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marbek {

// What one candidate port did when asked for the box's firmware.
struct ProbeOutcome {
    enum Kind { Answered, Silent, InUse, NotOpened };
    std::string device;
    Kind kind = Silent;
    std::string detail; // the firmware line of a box; the system's text of a port that did not open
};

struct FindBoxResult {
    std::optional<std::string> device; // the one port that answered like the box
    std::vector<ProbeOutcome> tried;
};

// A closed port made for a serial device.
using SerialPortMaker = std::function<std::unique_ptr<ComPort>(const std::string& device)>;

// Finds the box among candidate devices: each one that no other program
// holds open (heldOpen) gets a port of makePort, is opened and asked as the
// connection test asks ('D', then the firmware query '2', with short
// waits); a box answers with an ACK and a firmware line of 31 characters
// and CR. The port is closed again after each. Found only when exactly one
// answered.
[[nodiscard]] FindBoxResult FindBox(const std::vector<std::string>& candidates,
                                    const SerialPortMaker& makePort, Clock& clock,
                                    const std::function<bool(const std::string&)>& heldOpen);

// Why FindBox found no box, naming what was tried and how each answered:
// "no USB serial port to try", "no box answered (tried /dev/ttyUSB0:
// silent)", "2 ports answered like the box (...): choose one with --port".
// Empty when a box was found.
[[nodiscard]] std::string FindBoxProblem(const FindBoxResult& result);

} // namespace marbek
