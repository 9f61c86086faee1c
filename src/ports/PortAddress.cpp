/*
 * Sorts a port text into one of three kinds, with the serial device as the fallback.
 */
#include "ports/PortAddress.h"

#include "sim/InMemoryPort.h"

namespace marbek {

Result<PortAddress> ParsePortAddress(std::string_view text) {
    if (text.empty()) {
        return Failure{"no device named"};
    }
    if (NetSchemeOf(text)) {
        Result<NetAddress> address = ParseNetAddress(text);
        // A network scheme with bad parts fails here and is not tried as a serial device.
        if (!address) {
            return Failure{address.Why()};
        }
        return PortAddress{std::string(text), std::move(*address)};
    }
    if (text == sim::kSimulatorPortName) {
        return PortAddress{std::string(text), SimulatedBox{}};
    }
    return PortAddress{std::string(text), SerialDevice{}};
}

} // namespace marbek
