#pragma once

#include "core/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// The two kinds of network port a port text can name.
enum class NetScheme {
    Rfc2217,   // rfc2217://HOST:PORT: telnet with the COM-PORT option (ser2net and similar)
    RawSocket, // socket://HOST:PORT: the serial bytes over plain TCP
};

// Where a network port connects to, as the user typed it.
struct NetAddress {
    NetScheme scheme = NetScheme::RawSocket;
    std::string host; // a name or an address; IPv6 without its brackets
    std::string port; // decimal, 1 to 65535

    // "HOST:PORT" ("[::1]:7722" for IPv6), for the lines the user reads.
    [[nodiscard]] std::string HostPort() const;
};

// The scheme a port text starts with ("rfc2217://", "socket://", letters in
// any case), or nothing when the text names no network port (a serial device
// such as /dev/ttyUSB0 or COM5).
[[nodiscard]] std::optional<NetScheme> NetSchemeOf(std::string_view text);

// Parses "SCHEME://HOST:PORT". HOST is a name, an IPv4 address, or an IPv6
// address in brackets; PORT is 1 to 65535. Nothing may follow the port.
// Fails for a text that names no network port or whose rest is not of
// that form ("not of the form rfc2217://HOST:PORT (PORT 1 to 65535)").
// Resolves nothing.
[[nodiscard]] Result<NetAddress> ParseNetAddress(std::string_view text);

} // namespace marbek
