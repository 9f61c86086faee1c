#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct addrinfo; // the system's (netdb.h, ws2tcpip.h)

namespace marbek {

// The few socket calls in which POSIX and Winsock differ, one side each
// (posix/SocketCalls.cpp, win/SocketCalls.cpp), so that TcpConnection and
// the name lookup are written once.

// An open socket: a file descriptor or a Winsock SOCKET, held opaque.
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};

// Starts what the system needs before the first socket or resolver call
// (Winsock's WSAStartup), once a process. Throws PortError when it cannot.
void StartSockets();

// A non-blocking TCP socket for the address, closed on exec, that never
// raises SIGPIPE; kNoSocket on failure, with the reason in error.
[[nodiscard]] SocketHandle OpenSocket(const addrinfo& address, int& error);
void CloseSocket(SocketHandle socket) noexcept;

// The system's resolver: the TCP addresses of host and a numeric port
// (host numeric only, when numericHost), in found; 0 or the resolver's
// error number. FreeAddresses frees what it found.
[[nodiscard]] int ResolveTcp(const std::string& host, const std::string& port, bool numericHost,
                             addrinfo*& found);
void FreeAddresses(addrinfo* list) noexcept;
// The address after this one in a resolver's list; nullptr after the last.
[[nodiscard]] const addrinfo* NextAddress(const addrinfo& address) noexcept;

// Starts a connect: 0 when connected at once, kConnectPending while it goes
// on, otherwise the system's error number.
inline constexpr int kConnectPending = -1;
[[nodiscard]] int StartConnect(SocketHandle socket, const addrinfo& address);
// The outcome of a connect that was pending and is ready: 0 or the error.
[[nodiscard]] int ConnectOutcome(SocketHandle socket);

// What a wait for a socket is for.
enum class SocketEvent { Readable, Writable };
// Waits up to ms milliseconds: 1 when the socket is ready (or has an error
// or hang-up to report in the next call), 0 when the time passed or a
// signal came, -1 on failure with the error number in error.
[[nodiscard]] int WaitForSocket(SocketHandle socket, SocketEvent event, int ms, int& error);

// One send or receive without waiting.
struct SocketTransfer {
    std::size_t count = 0;   // bytes moved
    bool wouldBlock = false; // nothing could move now: wait and try again
    int error = 0;           // the system's error number; 0 with count 0 and
                             // !wouldBlock: the peer ended the connection
};
[[nodiscard]] SocketTransfer SendSome(SocketHandle socket, std::string_view bytes);
[[nodiscard]] SocketTransfer ReceiveSome(SocketHandle socket, std::uint8_t* buffer,
                                         std::size_t capacity);

// TCP_NODELAY: each one-byte command goes out at once.
void SendAtOnce(SocketHandle socket) noexcept;
// Asks the system to acknowledge received data without delay, where it
// delays acknowledgements (Linux); renewed after every read.
void AckAtOnce(SocketHandle socket) noexcept;

// True for an error number that means the peer went away (an orderly end
// is 0): a reset, an abort, a write after the end.
[[nodiscard]] bool IsPeerGone(int error) noexcept;
// The system's text for a socket error number, and for a resolver's.
[[nodiscard]] std::string SocketErrorText(int error);
[[nodiscard]] std::string ResolverErrorText(int error);

} // namespace marbek
