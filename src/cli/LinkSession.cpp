#include "LinkSession.h"

#include "ConsoleOutput.h"
#include "LoadCommand.h"
#include "app/FindBox.h"
#include "core/Digits.h"
#include "core/PrintableText.h"
#include "os/DeviceUsers.h"
#include "os/StopSignals.h"
#include "ports/PortAddress.h"
#include "ports/PortList.h"
#include "ports/PortMaker.h"
#include "ports/SerialPort.h"
#include "sim/InMemoryPort.h"

#include <stdexcept>

namespace marbek::cli {

namespace {

// A network port's warnings (a setting the server did not confirm) go to
// stderr, apart from the dialogue's lines.
void PrintPortWarning(const std::string& line) {
    PrintWarningLine(line);
}

// Empty when --port's text can name a port, else why not.
std::string DeviceProblem(const std::string& device) {
    const Result<PortAddress> address = ParsePortAddress(device);
    if (address) {
        return {};
    }
    // An empty text has nothing to quote, so the reason stands alone.
    return device.empty() ? address.Why() : "'" + PrintableText(device) + "' is " + address.Why();
}

} // namespace

std::vector<JsonField> PortFields(const SerialPortDetails& port) {
    std::vector<JsonField> fields{{"device", port.device},
                                  {"description", port.description},
                                  {"manufacturer", port.manufacturer},
                                  {"serial", port.serialNumber}};
    if (port.vendorId && port.productId) {
        fields.push_back({"vendor_id", HexText(*port.vendorId, 4)});
        fields.push_back({"product_id", HexText(*port.productId, 4)});
    }
    return fields;
}

std::string FindTheBox(Clock& clock) {
    std::vector<std::string> usbPorts;
    for (const SerialPortDetails& details : ListSerialPortDetails()) {
        if (details.IsUsb()) {
            usbPorts.push_back(details.device);
        }
    }
    // FindBox is handed the means to make ports and to ask whether one is in use. Only the path
    // comes back; the session makes its own port from it afterwards.
    const FindBoxResult found = FindBox(usbPorts, MakeSerialPort, clock, os::DeviceHeldOpen);
    if (!found.device) {
        throw std::runtime_error(FindBoxProblem(found));
    }
    return *found.device;
}

// The order matters: members are destroyed from last to first, so the port goes before the maker
// that made it, and the maker before the clock it was built with.
struct LinkSession::Parts {
    SystemClock clock;
    std::optional<PortMaker> maker; // holds the simulated box, when there is one
    std::unique_ptr<ComPort> port;
};

// Empty parts are kept: "a,,b" gives "a", "" and "b", and a trailing comma gives an empty last
// part, so that the --port check sees them too.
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
                        // Only the first problem is reported; the parts after it are not parsed.
                        if (problem.empty()) {
                            problem = DeviceProblem(port);
                        }
                    }
                    return problem;
                },
                "DEVICE"));
    auto* simulator =
        command.add_flag("--simulator", args.simulator, "talk to the built-in simulated box");
    // Giving both is a usage error; otherwise the simulator would silently win in the LinkSession
    // constructor.
    port->excludes(simulator);
    command.add_flag("-q,--quiet", args.quiet,
                     "print no memo lines, only the last line (the summary or what failed)");
}

void ApplyPortVariable(const CLI::App& command, PortArgs& args) {
    const std::optional<std::string> fromEnv = EnvironmentValue(kPortVariable);
    if (!fromEnv || command.count("--port") > 0 || args.simulator) {
        return;
    }
    // The variable has not been through the --port validator, so it is checked before it replaces
    // args.device.
    if (const std::string problem = DeviceProblem(*fromEnv); !problem.empty()) {
        throw CLI::ValidationError(kPortVariable, problem);
    }
    args.device = *fromEnv;
}

LinkSession::LinkSession(const PortArgs& args, int cancelAfterSignals)
    : parts_(std::make_unique<Parts>()) {
    // Done before the search and before a port is made, so that a stop signal arriving during
    // either is already handled.
    if (const auto stop = os::InstallStopSignals(); !stop) {
        throw std::runtime_error(stop.Why());
    }
    // The count is captured by value because the link calls this long after the constructor has
    // returned. With 2, the first signal leaves a dialogue running and the second stops it.
    link_.stopRequested = [cancelAfterSignals] {
        return os::StopSignalCount() >= cancelAfterSignals;
    };
    link_.clock = &parts_->clock;
    const bool find = !args.simulator && (args.device.empty() || args.device == kAutoPort);
    const std::string device = args.simulator ? std::string(sim::kSimulatorPortName)
                               : find         ? FindTheBox(parts_->clock)
                                              : args.device;
    // The simulator's name and a port that was found take the same path as a typed one, so
    // --simulator and the simulator's port text end up in the same branch below.
    Result<PortAddress> address = ParsePortAddress(device);
    if (!address) { // --port and MARBEK_PORT were checked while parsing
        throw std::runtime_error("'" + PrintableText(device) + "' is " + address.Why());
    }
    // Stays empty for a real port, so the maker gets options for a simulated box only when the
    // address names one.
    std::optional<sim::BoxOptions> box;
    if (address->IsSimulatedBox()) {
        box.emplace();
    }
    parts_->maker.emplace(parts_->clock, PrintPortWarning, std::move(box));
    parts_->port = parts_->maker->MakePort(*address);
    link_.choice = {0, device};
    link_.port = parts_->port.get();
}

LinkSession::~LinkSession() {
    if (link_.port != nullptr) {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program. parts_ is destroyed after this body, so the port still exists here.
        try {
            link_.port->Close();
        } catch (const PortError&) {
            // Nothing left to report to: the command has ended.
        }
    }
}

} // namespace marbek::cli
