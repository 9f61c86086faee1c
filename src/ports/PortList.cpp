#include "ports/PortList.h"

#include <QtSerialPort/QSerialPortInfo>
#include <utility>

namespace marbek {
namespace {

std::string Local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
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
    return SortedByDevice(std::move(ports));
}

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> paths;
    for (const SerialPortDetails& port : ListSerialPortDetails()) {
        paths.push_back(port.device);
    }
    return paths;
}

} // namespace marbek
