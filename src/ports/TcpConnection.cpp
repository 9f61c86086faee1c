#include "ports/TcpConnection.h"

#include "link/ComPort.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL; // a closed peer is an error code, not SIGPIPE
#else
constexpr int kSendFlags = 0;
#endif

int PollMs(TcpConnection::Deadline deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// A socket of the address's family, non-blocking, closed on exec; -1 on failure.
int OpenSocket(const addrinfo& address) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
#ifdef SO_NOSIGPIPE
    if (fd >= 0) {
        const int on = 1;
        (void)::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    }
#endif
    return fd;
}

// Connects fd to the address before the deadline: 0, or the errno of the
// failure (ETIMEDOUT when the deadline passed, ECANCELED on a stop request).
int ConnectBefore(int fd, const addrinfo& address, TcpConnection::Deadline deadline,
                  const StopCheck& stopRequested) {
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return errno;
    }
    pollfd wait{fd, POLLOUT, 0};
    int ready = 0;
    while (ready == 0 || (ready < 0 && errno == EINTR)) {
        if (stopRequested && stopRequested()) {
            return ECANCELED;
        }
        if (Clock::now() >= deadline) {
            return ETIMEDOUT;
        }
        ready = ::poll(&wait, 1, std::min(PollMs(deadline), int(kStopLookMs.count())));
    }
    if (ready < 0) {
        return errno;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return errno;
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
    label_ = label;
    const AddressList list = LookUpTcpAddresses(host, port, label, timeoutMs, stopRequested);
    const Deadline deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reason = "no address";
    for (const addrinfo* address = list.get(); address != nullptr; address = address->ai_next) {
        const int fd = OpenSocket(*address);
        if (fd < 0) {
            reason = std::strerror(errno);
            continue;
        }
        const int error = ConnectBefore(fd, *address, deadline, stopRequested);
        if (error == 0) {
            const int on = 1;
            // Without it, each one-byte command waits for the ACK of the one before.
            (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            fd_ = fd;
            return;
        }
        ::close(fd);
        if (error == ECANCELED) {
            reason = kConnectCancelled;
            break;
        }
        if (error == ETIMEDOUT) {
            reason = "no answer within " + std::to_string(timeoutMs) + " ms";
            break; // the time is spent for every other address too
        }
        reason = std::strerror(error);
    }
    throw PortError(ConnectFailure(label, reason));
}

void TcpConnection::Close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
    if (fd_ < 0) {
        throw PortError("Cannot write to " + label_ + ": the connection is not open");
    }
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), kSendFlags);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            ThrowClosed(errno);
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
    for (;;) {
        const ssize_t got = ::recv(fd_, buffer, capacity, 0);
        AckAtOnce();
        if (got > 0) {
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            ThrowClosed(0);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            ThrowClosed(errno);
        }
        if (!WaitFor(POLLIN, deadline)) {
            return 0;
        }
    }
}

void TcpConnection::AckAtOnce() const noexcept {
#ifdef TCP_QUICKACK
    // A server that sends two small segments in a row (ser2net: a telnet
    // answer, then the box's byte) holds the second back until we have
    // acknowledged the first (Nagle's rule), and Linux delays that
    // acknowledgement by up to 40 ms. Quick acknowledgement takes that wait
    // out of every exchange; Linux ends it on its own, so it is renewed
    // after every read.
    const int on = 1;
    (void)::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

void TcpConnection::ThrowClosed(int error) const {
    const std::string connection = "the connection to " + label_;
    // An orderly end, a reset and a write after the end all mean the same
    // to the user: the server (or the box behind it) went away. Which one
    // comes depends only on who sent last.
    if (error == 0 || error == ECONNRESET || error == EPIPE) {
        throw PortError(connection + " was closed");
    }
    throw PortError(connection + " failed: " + std::strerror(error));
}

bool TcpConnection::WaitFor(short events, Deadline deadline) const {
    pollfd wait{fd_, events, 0};
    for (;;) {
        const int ready = ::poll(&wait, 1, PollMs(deadline));
        if (ready > 0) {
            return true; // an error or hang-up shows in the next recv or send
        }
        if (ready == 0) {
            return false;
        }
        if (errno != EINTR) {
            ThrowClosed(errno);
        }
    }
}

} // namespace marbek
