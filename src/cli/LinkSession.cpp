#include "LinkSession.h"

#include "LoadCommand.h"
#include "app/FindBox.h"
#include "core/PrintableText.h"
#include "os/DeviceUsers.h"
#include "os/StopSignals.h"
#include "ports/NetAddress.h"
#include "ports/NetPortFactory.h"
#include "ports/PortList.h"
#include "ports/SerialPort.h"
#include "sim/BoxEngine.h"
#include "sim/InMemoryPort.h"

#include <iostream>
#include <stdexcept>

namespace marbek::cli {

namespace {

// A network port's warnings (a setting the server did not confirm) go to
// stderr, apart from the dialogue's lines.
void PrintPortWarning(const std::string& line) {
    std::cerr << "marbek-cli: warning: " << line << '\n';
}

// The port for a device text: a network port, or a serial device.
std::unique_ptr<ComPort> MakeDevicePort(const std::string& device) {
    if (std::unique_ptr<ComPort> port = MakeNetworkPort(device, PrintPortWarning)) {
        return port;
    }
    return MakeSerialPort();
}

// Empty when --port's text can name a port, else why not.
std::string DeviceProblem(const std::string& device) {
    if (device.empty()) {
        return "no device named";
    }
    std::string problem;
    if (IsNetworkPortText(device) && !ParseNetAddress(device, &problem)) {
        return "'" + PrintableText(device) + "' is " + problem;
    }
    return {};
}

} // namespace

std::vector<std::string> SerialPortLines(bool plain) {
    std::vector<std::string> lines;
    for (const SerialPortDetails& port : ListSerialPortDetails()) {
        lines.push_back(plain ? port.device : PortLine(port));
    }
    return lines;
}

std::string FindTheBox(ComPort& port, Clock& clock) {
    std::vector<std::string> usbPorts;
    for (const SerialPortDetails& details : ListSerialPortDetails()) {
        if (details.IsUsb()) {
            usbPorts.push_back(details.device);
        }
    }
    const FindBoxResult found = FindBox(usbPorts, port, clock, os::DeviceHeldOpen);
    if (!found.device) {
        throw std::runtime_error(FindBoxProblem(found));
    }
    return *found.device;
}

struct LinkSession::Parts {
    SystemClock clock;
    std::unique_ptr<sim::BoxEngine> box;
    std::unique_ptr<ComPort> port;
};

std::vector<std::string> PortList(const std::string& device) {
    std::vector<std::string> ports;
    std::size_t from = 0;
    for (std::size_t comma; (comma = device.find(',', from)) != std::string::npos;
         from = comma + 1) {
        ports.push_back(device.substr(from, comma - from));
    }
    ports.push_back(device.substr(from));
    return ports;
}

void AddPortOptions(CLI::App& command, PortArgs& args) {
    auto* port =
        command
            .add_option("--port", args.device,
                        "serial device of the box, rfc2217://HOST:PORT, socket://HOST:PORT, or "
                        "auto: the one USB serial port that answers like the box (default: "
                        "$MARBEK_PORT, else auto)")
            ->type_name("DEVICE")
            ->check(CLI::Validator(
                [](const std::string& device) {
                    // A split send names one port per box, separated by commas.
                    std::string problem;
                    for (const std::string& port : PortList(device)) {
                        if (problem.empty()) {
                            problem = DeviceProblem(port);
                        }
                    }
                    return problem;
                },
                "DEVICE"));
    auto* simulator =
        command.add_flag("--simulator", args.simulator, "talk to the built-in simulated box");
    port->excludes(simulator);
    command.add_flag("-q,--quiet", args.quiet,
                     "print no memo lines, only the last line (the summary or what failed)");
}

void ApplyPortVariable(const CLI::App& command, PortArgs& args) {
    const std::optional<std::string> fromEnv = EnvironmentValue(kPortVariable);
    if (!fromEnv || command.count("--port") > 0 || args.simulator) {
        return;
    }
    if (const std::string problem = DeviceProblem(*fromEnv); !problem.empty()) {
        throw CLI::ValidationError(kPortVariable, problem);
    }
    args.device = *fromEnv;
}

LinkSession::LinkSession(const PortArgs& args, int cancelAfterSignals)
    : parts_(std::make_unique<Parts>()) {
    (void)os::InstallStopSignals();
    link_.stopRequested = [cancelAfterSignals] {
        return os::StopSignalCount() >= cancelAfterSignals;
    };
    link_.clock = &parts_->clock;
    if (args.simulator) {
        parts_->box = std::make_unique<sim::BoxEngine>();
        parts_->port = std::make_unique<sim::InMemoryPort>(*parts_->box, parts_->clock);
        link_.choice = {0, sim::kSimulatorPortName};
    } else {
        const bool find = args.device.empty() || args.device == kAutoPort;
        parts_->port = MakeDevicePort(find ? std::string() : args.device);
        const std::string device = find ? FindTheBox(*parts_->port, parts_->clock) : args.device;
        link_.choice = {0, device};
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
