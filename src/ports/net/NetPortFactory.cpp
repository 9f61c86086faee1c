/*
 * Chooses the port class for a parsed address: Rfc2217Port for its own scheme, RawSocketPort
 * otherwise, in which case warn is not used.
 */
#include "ports/net/NetPortFactory.h"

#include "ports/net/NetAddress.h"
#include "ports/net/RawSocketPort.h"

namespace marbek {

bool IsNetworkPortText(std::string_view text) {
    return NetSchemeOf(text).has_value();
}

std::unique_ptr<ComPort> MakeNetworkPort(const std::string& text, const NetAddress& address,
                                         PortWarningSink warn) {
    if (address.scheme == NetScheme::Rfc2217) {
        return std::make_unique<Rfc2217Port>(text, address, std::move(warn));
    }
    return std::make_unique<RawSocketPort>(text, address);
}

} // namespace marbek
