#include "gui/SerialPortFactory.h"

#include "ports/PortList.h"
#include "ports/QtComPort.h"

namespace marbek::gui {

std::vector<std::string> SerialPortFactory::PortNames() { return ListSerialPorts(); }

std::vector<PortEntry> SerialPortFactory::PortEntries() {
    std::vector<PortEntry> entries;
    for (SerialPortDetails& port : ListSerialPortDetails()) {
        entries.push_back({std::move(port.device), std::move(port.description)});
    }
    return entries;
}

std::unique_ptr<ComPort> SerialPortFactory::MakePort(const PortChoice& /*choice*/) {
    return std::make_unique<QtComPort>();
}

} // namespace marbek::gui
