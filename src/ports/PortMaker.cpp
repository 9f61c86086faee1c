/*
 * Turns a parsed PortAddress into a port by visiting its variant. The simulator branch gives each
 * port a reference to the one box_ built in the constructor, which is why the maker must outlive
 * those ports.
 */
#include "ports/PortMaker.h"

#include "ports/SerialPort.h"
#include "ports/net/NetPortFactory.h"
#include "sim/InMemoryPort.h"

#include <type_traits>
#include <utility>

namespace marbek {

PortMaker::PortMaker(Clock& clock, PortWarningSink warn, std::optional<sim::BoxOptions> simulator)
    : clock_(clock), warn_(std::move(warn)) {
    if (simulator) {
        box_ = std::make_unique<sim::BoxEngine>(std::move(*simulator));
    }
}

std::unique_ptr<ComPort> PortMaker::MakePort(const PortAddress& address) {
    return std::visit(
        [this, &address](const auto& kind) -> std::unique_ptr<ComPort> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, NetAddress>) {
                // Copied, not moved, because later network ports need the sink too.
                return MakeNetworkPort(address.text, kind, warn_);
            } else if constexpr (std::is_same_v<Kind, SimulatedBox>) {
                if (!box_) {
                    throw PortError("Cannot open " + address.text +
                                    ": the simulated box runs only with --simulator");
                }
                return std::make_unique<sim::InMemoryPort>(*box_, clock_);
            } else {
                // Any kind not matched above lands here, so one newly added to the variant would
                // compile and be treated as a serial device.
                return MakeSerialPort(address.text);
            }
        },
        address.kind);
}

} // namespace marbek
