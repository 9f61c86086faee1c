#include "gui/SerialPortFactory.h"

#include "ports/NetPortFactory.h"
#include "ports/PortList.h"
#include "ports/SerialPort.h"

#include <iostream>

namespace marbek::gui {

std::vector<std::string> SerialPortFactory::PortNames() {
    return ListSerialPorts();
}

std::vector<PortEntry> SerialPortFactory::PortEntries() {
    std::vector<PortEntry> entries;
    for (SerialPortDetails& port : ListSerialPortDetails()) {
        entries.push_back({std::move(port.device), std::move(port.description)});
    }
    return entries;
}

std::unique_ptr<ComPort> SerialPortFactory::MakePort(const PortChoice& choice) {
    // The dialogue's memo is not at hand here; a network port's warning (a
    // line setting the server did not confirm) goes to stderr.
    const auto warn = [](const std::string& line) {
        std::cerr << "marbek: warning: " << line << '\n';
    };
    if (std::unique_ptr<ComPort> port = MakeNetworkPort(choice.text, warn)) {
        return port;
    }
    return MakeSerialPort();
}

} // namespace marbek::gui
