#pragma once

#include "app/JsonText.h"
#include "link/Link.h"
#include "ports/PortList.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace marbek::cli {

// Where the device commands talk to: a serial device, a network port
// (rfc2217://HOST:PORT, socket://HOST:PORT) or the simulated box (--simulator,
// or the port text "ORBA simulator" as in the window); and
// whether they print their memo lines.
struct PortArgs {
    std::string device; // --port, else MARBEK_PORT; empty or kAutoPort: the box is looked for
    bool simulator = false;
    bool quiet = false; // --quiet: only the last line (summary or failure) on stderr
};

// What a line of `ports` says, as fields: "device", "description",
// "manufacturer", "serial" (empty when the system tells none), and for a USB
// adapter "vendor_id" and "product_id" ("0x0403").
[[nodiscard]] std::vector<JsonField> PortFields(const SerialPortDetails& port);

// --port auto: look for the box on every USB serial port.
inline constexpr const char* kAutoPort = "auto";

// The one USB serial port (ttyUSB*, ttyACM*: a port with a USB vendor id)
// that answers the firmware query like the box, each probed on a serial
// port of its own; ports another program holds open are not probed. Throws std::runtime_error,
// naming what was tried and what answered, when none or several did.
[[nodiscard]] std::string FindTheBox(Clock& clock);

// The ports of a --port text: the parts between commas (a split send names
// one per box); one part when there is no comma.
[[nodiscard]] std::vector<std::string> PortList(const std::string& device);

// Adds --port DEVICE, --simulator and --quiet to a subcommand. A network
// port text that is not of its form is a usage error.
void AddPortOptions(CLI::App& command, PortArgs& args);

// After parsing: MARBEK_PORT when neither --port nor --simulator was given
// to command. Throws CLI::ValidationError, naming the variable, when its
// value is not a port text.
void ApplyPortVariable(const CLI::App& command, PortArgs& args);

// The port, clock and box of one command run, and the link over them. The
// link's dialogues stop at their next step once cancelAfterSignals stop
// signals (SIGINT, SIGTERM, SIGHUP) have arrived.
class LinkSession {
  public:
    explicit LinkSession(const PortArgs& args, int cancelAfterSignals = 1);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    [[nodiscard]] Link& GetLink() noexcept { return link_; }

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    Link link_;
};

} // namespace marbek::cli
