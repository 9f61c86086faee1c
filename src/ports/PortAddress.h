#pragma once

#include "core/Result.h"
#include "ports/net/NetAddress.h"

#include <string>
#include <string_view>
#include <variant>

namespace marbek {

// A serial device of this system, named by the text itself: "/dev/ttyUSB0",
// "ttyUSB0" (taken to live in /dev), "COM5", "\\.\COM12".
struct SerialDevice {};

// The simulated box in memory (sim::InMemoryPort), named "ORBA simulator".
struct SimulatedBox {};

// What a port text (the port box's, --port's, MARBEK_PORT's) names, read
// once: a serial device, a network port with its parts, or the simulated
// box. The text is kept as the user gave it, for the lines that quote it
// and for the serial device the system opens.
struct PortAddress {
    std::string text;
    std::variant<SerialDevice, NetAddress, SimulatedBox> kind;

    [[nodiscard]] bool IsSimulatedBox() const noexcept {
        return std::holds_alternative<SimulatedBox>(kind);
    }
};

// Reads a port text: "rfc2217://HOST:PORT" and "socket://HOST:PORT" (the
// scheme in any case) are network ports, checked here (ParseNetAddress);
// "ORBA simulator" exactly is the simulated box; any other text is a serial
// device, checked only when the port opens. Fails for the empty text ("no
// device named") and for a network port text not of its form ("not of the
// form rfc2217://HOST:PORT (PORT 1 to 65535)"). Opens and resolves nothing.
[[nodiscard]] Result<PortAddress> ParsePortAddress(std::string_view text);

} // namespace marbek
