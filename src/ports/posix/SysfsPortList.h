#pragma once

#include "ports/PortList.h"

#include <filesystem>
#include <vector>

namespace marbek {

// The serial devices that ttyClass (the system's /sys/class/tty) lists, as
// devFolder/NAME (/dev/ttyUSB0), sorted and each once. A terminal counts
// when its entry has a `device` link (virtual consoles and pseudo-terminals
// have none) and is not an empty slot of a UART driver (its `type` is 0).
// For a USB adapter the attributes of the USB device up the `device` link's
// tree fill in the details: product (the description), manufacturer,
// idVendor, idProduct, serial. Unreadable entries are left out; never
// throws for a missing folder (no ports then).
[[nodiscard]] std::vector<SerialPortDetails>
ListSerialPortDetailsIn(const std::filesystem::path& ttyClass,
                        const std::filesystem::path& devFolder);

} // namespace marbek
