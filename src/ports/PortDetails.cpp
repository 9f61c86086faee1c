#include "ports/PortList.h"

#include <algorithm>
#include <cstdio>

// The line of `ports`, whatever system made the list. No system call here.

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

std::string PortLine(const SerialPortDetails& port) {
    return Field(port.device) + '\t' + Field(port.description) + '\t' + Field(port.manufacturer) +
           '\t' + UsbIds(port) + '\t' + Field(port.serialNumber);
}

} // namespace marbek
