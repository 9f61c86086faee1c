#include "ports/TcpConnection.h"

#include "core/win/WideText.h"
#include "link/ComPort.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

// Winsock's side of the TCP connection: the same non-blocking socket and
// bounded waits as the POSIX side, with WSAPoll for poll. The descriptor is
// kept in the int of the header; a SOCKET fits in it as Winsock's handles
// do (they are small kernel handles).

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

SOCKET Socket(int fd) {
    return static_cast<SOCKET>(static_cast<unsigned>(fd));
}

int PollMs(TcpConnection::Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Winsock must be started once in a process before any socket call.
void StartWinsock() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data{};
        if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
            throw PortError("Cannot use the network: " + SystemErrorText(error));
        }
    });
}

// A non-blocking socket of the address's family; INVALID_SOCKET on failure.
SOCKET OpenSocket(const addrinfo& address) {
    const SOCKET fd = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (fd != INVALID_SOCKET) {
        u_long on = 1;
        (void)::ioctlsocket(fd, FIONBIO, &on);
    }
    return fd;
}

// Connects before the deadline: 0, or the Winsock error (WSAETIMEDOUT when
// the deadline passed, WSAECANCELLED on a stop request).
int ConnectBefore(SOCKET fd, const addrinfo& address, TcpConnection::Deadline deadline,
                  const StopCheck& stopRequested) {
    if (::connect(fd, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return 0;
    }
    if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
        return error;
    }
    WSAPOLLFD wait{fd, POLLOUT, 0};
    int ready = 0;
    while (ready == 0) {
        if (stopRequested && stopRequested()) {
            return WSAECANCELLED;
        }
        if (Clock::now() >= deadline) {
            return WSAETIMEDOUT;
        }
        ready = ::WSAPoll(&wait, 1, std::min(PollMs(deadline), int(kStopLookMs.count())));
    }
    if (ready < 0) {
        return ::WSAGetLastError();
    }
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) {
        return ::WSAGetLastError();
    }
    return error;
}

} // namespace

TcpConnection::~TcpConnection() {
    Close();
}

void TcpConnection::Connect(const std::string& host, const std::string& port,
                            const std::string& label, std::uint32_t timeoutMs,
                            const StopCheck& stopRequested) {
    Close();
    StartWinsock();
    label_ = label;
    const AddressList list = LookUpTcpAddresses(host, port, label, timeoutMs, stopRequested);
    const Deadline deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reason = "no address";
    for (const addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
        const SOCKET fd = OpenSocket(*address);
        if (fd == INVALID_SOCKET) {
            reason = SystemErrorText(static_cast<unsigned long>(::WSAGetLastError()));
            continue;
        }
        const int error = ConnectBefore(fd, *address, deadline, stopRequested);
        if (error == 0) {
            const BOOL on = TRUE;
            // Without it, each one-byte command waits for the ACK of the one before.
            (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                               sizeof on);
            fd_ = static_cast<int>(fd);
            return;
        }
        ::closesocket(fd);
        if (error == WSAECANCELLED) {
            reason = kConnectCancelled;
            break;
        }
        if (error == WSAETIMEDOUT) {
            reason = "no answer within " + std::to_string(timeoutMs) + " ms";
            break; // the time is spent for every other address too
        }
        reason = SystemErrorText(static_cast<unsigned long>(error));
    }
    throw PortError(ConnectFailure(label, reason));
}

void TcpConnection::Close() noexcept {
    if (fd_ >= 0) {
        ::closesocket(Socket(fd_));
        fd_ = -1;
    }
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
    if (fd_ < 0) {
        throw PortError("Cannot write to " + label_ + ": the connection is not open");
    }
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
        const int sent = ::send(Socket(fd_), bytes.data(), chunk, 0);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
            ThrowClosed(error);
        }
        if (!WaitFor(POLLOUT, deadline)) {
            throw PortError("Cannot write to " + label_ + ": " + std::to_string(bytes.size()) +
                            " bytes not taken in time");
        }
    }
}

std::size_t TcpConnection::Receive(std::uint8_t* buffer, std::size_t capacity, Deadline deadline) {
    if (fd_ < 0) {
        throw PortError("Cannot read from " + label_ + ": the connection is not open");
    }
    const int size = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    for (;;) {
        const int got = ::recv(Socket(fd_), reinterpret_cast<char*>(buffer), size, 0);
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            ThrowClosed(0);
        }
        if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
            ThrowClosed(error);
        }
        if (!WaitFor(POLLIN, deadline)) {
            return 0;
        }
    }
}

// Windows acknowledges at once where it matters here: TCP_NODELAY on the
// server's side is what keeps its answers from waiting.
void TcpConnection::AckAtOnce() const noexcept {}

void TcpConnection::ThrowClosed(int error) const {
    const std::string connection = "the connection to " + label_;
    // An orderly end, a reset and an abort all mean the same to the user:
    // the server (or the box behind it) went away.
    if (error == 0 || error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN) {
        throw PortError(connection + " was closed");
    }
    throw PortError(connection + " failed: " + SystemErrorText(static_cast<unsigned long>(error)));
}

bool TcpConnection::WaitFor(short events, Deadline deadline) const {
    WSAPOLLFD wait{Socket(fd_), events, 0};
    const int ready = ::WSAPoll(&wait, 1, PollMs(deadline));
    if (ready > 0) {
        return true; // an error or hang-up shows in the next recv or send
    }
    if (ready == 0) {
        return false;
    }
    ThrowClosed(::WSAGetLastError());
}

} // namespace marbek
