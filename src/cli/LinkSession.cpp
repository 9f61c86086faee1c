#include "LinkSession.h"

#include "sim/BoxEngine.h"
#include "sim/InMemoryPort.h"

#if MARBEK_SERIAL_IN_PROCESS
#include "ports/PortList.h"
#include "ports/QtComPort.h"
#endif

#include <stdexcept>

namespace marbek::cli {

namespace {

constexpr const char* kSimulatorName = "ORBA simulator";

std::unique_ptr<ComPort> MakeSerialPort() {
#if MARBEK_SERIAL_IN_PROCESS
    return std::make_unique<QtComPort>();
#else
    throw std::logic_error("no serial port support in this program");
#endif
}

} // namespace

std::vector<std::string> SerialPorts() {
#if MARBEK_SERIAL_IN_PROCESS
    return ListSerialPorts();
#else
    throw std::logic_error("no serial port support in this program");
#endif
}

std::string FirstSerialPort() {
    const auto ports = SerialPorts();
    return ports.empty() ? std::string() : ports.front();
}

struct LinkSession::Parts {
    SystemClock clock;
    std::unique_ptr<sim::BoxEngine> box;
    std::unique_ptr<ComPort> port;
};

void AddPortOptions(CLI::App& command, PortArgs& args) {
    auto* port = command
                     .add_option("--port", args.device,
                                 "serial device of the box (default: the first serial port found)")
                     ->type_name("DEVICE")
                     ->check(CLI::Validator(
                         [](const std::string& device) { return device.empty() ? "no device named" : ""; },
                         "DEVICE"));
    auto* simulator = command.add_flag("--simulator", args.simulator, "talk to the built-in simulated box");
    port->excludes(simulator);
}

LinkSession::LinkSession(const PortArgs& args) : parts_(std::make_unique<Parts>()) {
    link_.clock = &parts_->clock;
    if (args.simulator) {
        parts_->box = std::make_unique<sim::BoxEngine>();
        parts_->port = std::make_unique<sim::InMemoryPort>(*parts_->box, parts_->clock);
        link_.choice = {0, kSimulatorName};
    } else {
        parts_->port = MakeSerialPort();
        const std::string device = args.device.empty() ? FirstSerialPort() : args.device;
        // No device at all is "no interface chosen", as an empty port list is in the window.
        link_.choice = {device.empty() ? -1 : 0, device};
    }
    link_.port = parts_->port.get();
}

LinkSession::~LinkSession() {
    if (link_.port != nullptr) {
        try {
            link_.port->Close();
        } catch (const PortError&) {
            // Nothing left to report to: the command has ended.
        }
    }
}

} // namespace marbek::cli
