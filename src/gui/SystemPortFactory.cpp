#include "gui/SystemPortFactory.h"

#include "core/PrintableText.h"
#include "ports/PortAddress.h"
#include "ports/SerialPort.h"

#include <iostream>
#include <stdexcept>
#include <utility>

namespace marbek::gui {
namespace {

// The dialogue's memo is not at hand where a port is made; a network port's
// warning (a line setting the server did not confirm) goes to stderr.
void PrintPortWarning(const std::string& line) {
    std::cerr << "marbek: warning: " << line << '\n';
}

} // namespace

SystemPortFactory::SystemPortFactory(Options options)
    : listPorts_(std::move(options.listPorts)),
      clock_(options.clock != nullptr ? *options.clock : systemClock_),
      maker_(clock_, PrintPortWarning, std::move(options.simulator)) {}

std::vector<std::string> SystemPortFactory::PortNames() {
    std::vector<std::string> names;
    for (PortEntry& entry : PortEntries()) {
        names.push_back(std::move(entry.device));
    }
    return names;
}

std::vector<PortEntry> SystemPortFactory::PortEntries() {
    std::vector<PortEntry> entries;
    if (maker_.Box() != nullptr) {
        entries.push_back({kSimulatorPortName, {}});
    }
    for (SerialPortDetails& port : listPorts_()) {
        entries.push_back({std::move(port.device), std::move(port.description)});
    }
    return entries;
}

std::unique_ptr<ComPort> SystemPortFactory::MakePort(const PortChoice& choice) {
    if (choice.itemIndex < 0) {
        return MakeSerialPort(choice.text); // the link answers "no interface" first
    }
    const Result<PortAddress> address = ParsePortAddress(choice.text);
    if (!address) {
        throw PortError("Cannot open " + PrintableText(choice.text) + ": " + address.Why());
    }
    return maker_.MakePort(*address);
}

const sim::BoxEngine& SystemPortFactory::Box() const {
    if (maker_.Box() == nullptr) {
        throw std::logic_error("the simulated box is not offered");
    }
    return *maker_.Box();
}

} // namespace marbek::gui
