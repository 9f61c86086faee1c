/*
 * Both functions ask NetSchemeOf, so a text that IsNetworkPortText accepts gets a port from
 * MakeNetworkPort, not nullptr.
 */
#include "ports/NetPortFactory.h"

#include "ports/NetAddress.h"
#include "ports/RawSocketPort.h"

namespace marbek {

bool IsNetworkPortText(std::string_view text) {
    return NetSchemeOf(text).has_value();
}

std::unique_ptr<ComPort> MakeNetworkPort(const std::string& text, PortWarningSink warn) {
    const std::optional<NetScheme> scheme = NetSchemeOf(text);
    if (!scheme) {
        return nullptr;
    }
    std::unique_ptr<ComPort> port;
    if (*scheme == NetScheme::Rfc2217) {
        port = std::make_unique<Rfc2217Port>(std::move(warn));
    } else {
        // This kind takes no sink, so warn goes unused.
        port = std::make_unique<RawSocketPort>();
    }
    port->SetDeviceName(text);
    return port;
}

} // namespace marbek
