#include "gui/SerialPortFactory.h"

#include "ports/PortList.h"
#include "ports/QtComPort.h"

namespace marbek::gui {

std::vector<std::string> SerialPortFactory::PortNames() { return ListSerialPorts(); }

std::unique_ptr<ComPort> SerialPortFactory::MakePort(const PortChoice& /*choice*/) {
    return std::make_unique<QtComPort>();
}

} // namespace marbek::gui
