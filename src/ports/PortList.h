#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marbek {

// One serial device and what the system tells of it; empty texts where it
// tells nothing (an onboard UART has no manufacturer or USB ids).
struct SerialPortDetails {
    std::string device;      // the path a port opens: "/dev/ttyUSB0"
    std::string description; // "FT232R USB UART"
    std::string manufacturer;
    std::optional<std::uint16_t> vendorId; // USB ids, for a USB adapter only
    std::optional<std::uint16_t> productId;
    std::string serialNumber;

    // True for a USB adapter: the system knows its vendor id.
    [[nodiscard]] bool IsUsb() const noexcept { return vendorId.has_value(); }
};

// The serial devices the system knows of, sorted by device path and without
// duplicates. Pseudo-terminals (orba-sim) are not listed; their path is
// typed instead. Empty when the machine has none. Opens no device. On Linux
// sysfs's list (posix/SysfsPortList.h), on Windows the registry's
// (HARDWARE\DEVICEMAP\SERIALCOMM) with SetupAPI's descriptions.
[[nodiscard]] std::vector<SerialPortDetails> ListSerialPortDetails();

// The device paths of ListSerialPortDetails (on Linux "/dev/ttyUSB0", "/dev/ttyS0").
[[nodiscard]] std::vector<std::string> ListSerialPorts();

// ports sorted by device path, each device once: the order of every
// system's list (inline, so that each system's side needs no library of
// this folder).
[[nodiscard]] inline std::vector<SerialPortDetails>
SortedByDevice(std::vector<SerialPortDetails> ports) {
    const auto byDevice = [](const SerialPortDetails& a, const SerialPortDetails& b) {
        return a.device < b.device;
    };
    std::sort(ports.begin(), ports.end(), byDevice);
    // The port box offers each device once, whatever the system's listing holds.
    const auto sameDevice = [](const SerialPortDetails& a, const SerialPortDetails& b) {
        return a.device == b.device;
    };
    ports.erase(std::unique(ports.begin(), ports.end(), sameDevice), ports.end());
    return ports;
}

// One line of `ports`: the device, then description, manufacturer,
// vendor:product as four hex digits each, and serial number, tab-separated,
// an empty field where the system tells nothing; tabs and line breaks inside
// a field become blanks, so that the columns hold for `cut`.
[[nodiscard]] std::string PortLine(const SerialPortDetails& port);

} // namespace marbek
