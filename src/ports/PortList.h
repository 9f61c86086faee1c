#pragma once

#include <string>
#include <vector>

namespace marbek {

// The serial devices the system knows of, as the device paths a port opens
// (on Linux "/dev/ttyUSB0", "/dev/ttyS0"), sorted by byte value and without
// duplicates. Pseudo-terminals (orba-sim) are normally not listed; their path
// is typed instead. Empty when the machine has none. Opens no device and needs
// no QCoreApplication.
[[nodiscard]] std::vector<std::string> ListSerialPorts();

} // namespace marbek
