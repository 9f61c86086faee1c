#pragma once

#include "link/Link.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace marbek::cli {

// Where the device commands talk to: a serial device, a network port
// (rfc2217://HOST:PORT, socket://HOST:PORT) or the simulated box.
struct PortArgs {
    std::string device; // empty: the first port of the port list
    bool simulator = false;
};

// True when the port is a serial device, which only a program with serial
// support can open (see SerialHelper.h); the simulator and the network ports
// need none.
[[nodiscard]] bool NeedsSerialSupport(const PortArgs& args);

// The machine's serial ports (device paths), and the first of them or "".
// Only in a program with serial support (see SerialHelper.h).
[[nodiscard]] std::vector<std::string> SerialPorts();
[[nodiscard]] std::string FirstSerialPort();

// Adds --port DEVICE and --simulator to a subcommand. A network port text
// that is not of its form is a usage error.
void AddPortOptions(CLI::App& command, PortArgs& args);

// The port, clock and box of one command run, and the link over them.
class LinkSession {
  public:
    explicit LinkSession(const PortArgs& args);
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
