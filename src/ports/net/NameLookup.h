#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct addrinfo; // the system's (netdb.h, ws2tcpip.h)

namespace marbek {

// A resolver's list of addresses, freed with it (ports/net/SocketCalls.h).
struct AddrInfoFree {
    void operator()(addrinfo* list) const noexcept;
};
using AddressList = std::unique_ptr<addrinfo, AddrInfoFree>;

// Asked during a wait: true ends it at once. Empty: never.
using StopCheck = std::function<bool()>;

// How often a wait looks at its stop check: often enough that a stop feels
// at once, seldom enough to cost nothing.
inline constexpr std::chrono::milliseconds kStopLookMs{50};

// The TCP addresses of host with a numeric port. A numeric host (an IPv4 or
// IPv6 address) is taken as it stands, with no lookup. A name is looked up
// by the system's resolver on a helper thread, so that the wait for it ends
// after timeoutMs or as soon as stopRequested says so, whatever the
// resolver does (a resolver that does not answer holds getaddrinfo for its
// own timeouts, 10 s and more; the abandoned thread ends on its own and
// frees what it found). label ("HOST:PORT") goes into the error texts.
//
// Throws PortError "Cannot connect to LABEL: REASON": the resolver's reason
// when the name does not resolve, "the name HOST was not found within N ms"
// at the deadline, "cancelled" on a stop request.
[[nodiscard]] AddressList LookUpTcpAddresses(const std::string& host, const std::string& port,
                                             const std::string& label, std::uint32_t timeoutMs,
                                             const StopCheck& stopRequested);

// "Cannot connect to LABEL: REASON", the text of every failure to connect.
[[nodiscard]] std::string ConnectFailure(const std::string& label, const std::string& reason);

// Why a connect ended on a stop request.
inline constexpr const char* kConnectCancelled = "cancelled";

} // namespace marbek
