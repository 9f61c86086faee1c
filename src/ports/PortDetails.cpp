#include "ports/PortList.h"

#include <algorithm>
#include <cstdio>

// What the port lists of every system share: their order, and the line of
// `ports`. No system call here, so that marbek-cli on Linux, which lists no
// ports itself, links this without Qt.

namespace marbek {
namespace {

// A field of a tab-separated line: no tab or line break of its own.
std::string Field(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

std::string UsbIds(const SerialPortDetails& port) {
    if (!port.vendorId || !port.productId) {
        return {};
    }
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", static_cast<unsigned>(*port.vendorId),
                  static_cast<unsigned>(*port.productId));
    return ids;
}

} // namespace

std::vector<SerialPortDetails> SortedByDevice(std::vector<SerialPortDetails> ports) {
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

std::string PortLine(const SerialPortDetails& port) {
    return Field(port.device) + '\t' + Field(port.description) + '\t' + Field(port.manufacturer) +
           '\t' + UsbIds(port) + '\t' + Field(port.serialNumber);
}

} // namespace marbek
