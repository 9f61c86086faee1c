#include "ports/posix/SysfsPortList.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace marbek {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute's text without its line break; empty when it is not
// there.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

std::optional<std::uint16_t> UsbId(const fs::path& file) {
    const std::string text = Attribute(file);
    std::uint16_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

// The USB device that carries the terminal's hardware: the nearest folder
// up the tree that has a vendor id. Empty for a port that is not on USB.
std::optional<fs::path> UsbDeviceOf(fs::path hardware) {
    std::error_code error;
    for (; !hardware.empty() && hardware != hardware.root_path();
         hardware = hardware.parent_path()) {
        if (fs::exists(hardware / "idVendor", error)) {
            return hardware;
        }
    }
    return std::nullopt;
}

void AddUsbDetails(const fs::path& usb, SerialPortDetails& port) {
    port.description = Attribute(usb / "product");
    port.manufacturer = Attribute(usb / "manufacturer");
    port.vendorId = UsbId(usb / "idVendor");
    port.productId = UsbId(usb / "idProduct");
    port.serialNumber = Attribute(usb / "serial");
}

// The details of one class entry, or empty when it is no serial device.
std::optional<SerialPortDetails> DetailsOf(const fs::path& entry, const fs::path& devFolder) {
    std::error_code error;
    const fs::path hardware = fs::canonical(entry / "device", error);
    if (error) {
        return std::nullopt;
    }
    // A UART driver registers every slot it might have; the slots where no
    // chip answered have type 0 (unknown).
    if (fs::exists(entry / "type", error) && Attribute(entry / "type") == "0") {
        return std::nullopt;
    }
    SerialPortDetails port;
    port.device = (devFolder / entry.filename()).string();
    if (const std::optional<fs::path> usb = UsbDeviceOf(hardware)) {
        AddUsbDetails(*usb, port);
    }
    return port;
}

} // namespace

std::vector<SerialPortDetails> ListSerialPortDetailsIn(const fs::path& ttyClass,
                                                       const fs::path& devFolder) {
    std::vector<SerialPortDetails> ports;
    std::error_code error;
    for (fs::directory_iterator it(ttyClass, error), end; !error && it != end;
         it.increment(error)) {
        if (std::optional<SerialPortDetails> port = DetailsOf(it->path(), devFolder)) {
            ports.push_back(std::move(*port));
        }
    }
    return SortedByDevice(std::move(ports));
}

std::vector<SerialPortDetails> ListSerialPortDetails() {
    return ListSerialPortDetailsIn("/sys/class/tty", "/dev");
}

} // namespace marbek
