#pragma once

#include "ports/net/NameLookup.h"
#include "ports/net/SocketCalls.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace marbek {

// One TCP connection over the system's sockets, non-blocking underneath:
// every wait is bounded by a deadline the caller gives. Written once over
// the system's socket calls (SocketCalls.h).
//
// Errors are PortError; their texts name the peer as the user typed it
// ("HOST:PORT") and give the system's reason. Writing to a connection that
// the peer has closed fails with PortError, never with SIGPIPE.
class TcpConnection {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Resolves host and port (only these: no other name is looked up) within
    // timeoutMs (LookUpTcpAddresses) and connects to the first address that
    // accepts within timeoutMs more, with TCP_NODELAY set, for the box's
    // one-byte answers. label is "HOST:PORT" for the error texts. Throws
    // PortError "Cannot connect to HOST:PORT: REASON" when the name does not
    // resolve in time, every address refuses, or none answers in time; with
    // the reason "cancelled" as soon as stopRequested returns true during
    // the lookup or the connect. An open connection is closed first.
    void Connect(const std::string& host, const std::string& port, const std::string& label,
                 std::uint32_t timeoutMs, const StopCheck& stopRequested = {});

    // Closes the connection; does nothing when none is open. Never throws.
    void Close() noexcept;
    [[nodiscard]] bool IsOpen() const noexcept;

    // Sends all bytes before the deadline. Throws PortError when the
    // connection is not open or was closed by the peer ("the connection to
    // HOST:PORT was closed"), or when the bytes were not taken in time.
    void SendAll(std::string_view bytes, Deadline deadline);

    // Receives what has arrived, waiting until the deadline for the first
    // byte (a deadline already past only takes what is there). Returns the
    // number of bytes stored in buffer, 0 when none arrived in time. Throws
    // PortError when the connection is not open, was closed by the peer or
    // failed.
    [[nodiscard]] std::size_t Receive(std::uint8_t* buffer, std::size_t capacity,
                                      Deadline deadline);

  private:
    [[noreturn]] void ThrowClosed(int error) const;
    // Waits for the event until the deadline; false when it passed first.
    [[nodiscard]] bool WaitFor(SocketEvent event, Deadline deadline) const;

    SocketHandle socket_ = kNoSocket;
    std::string label_;
};

} // namespace marbek
