#include "ports/PortList.h"

#include <QtSerialPort/QSerialPortInfo>
#include <algorithm>
#include <cstdio>

namespace marbek {
namespace {

std::string Local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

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

SerialPortDetails DetailsOf(const QSerialPortInfo& info) {
    SerialPortDetails port;
    port.device = Local8Bit(info.systemLocation());
    port.description = Local8Bit(info.description());
    port.manufacturer = Local8Bit(info.manufacturer());
    if (info.hasVendorIdentifier()) {
        port.vendorId = info.vendorIdentifier();
    }
    if (info.hasProductIdentifier()) {
        port.productId = info.productIdentifier();
    }
    port.serialNumber = Local8Bit(info.serialNumber());
    return port;
}

} // namespace

std::vector<SerialPortDetails> ListSerialPortDetails() {
    std::vector<SerialPortDetails> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back(DetailsOf(info));
    }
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

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> paths;
    for (const SerialPortDetails& port : ListSerialPortDetails()) {
        paths.push_back(port.device);
    }
    return paths;
}

std::string PortLine(const SerialPortDetails& port) {
    return Field(port.device) + '\t' + Field(port.description) + '\t' + Field(port.manufacturer) +
           '\t' + UsbIds(port) + '\t' + Field(port.serialNumber);
}

} // namespace marbek
