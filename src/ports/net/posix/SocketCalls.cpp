#include "ports/net/SocketCalls.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// POSIX's side of the socket calls: file descriptors, errno, poll.

namespace marbek {
namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL; // a closed peer is an error code, not SIGPIPE
#else
constexpr int kSendFlags = 0;
#endif

int Fd(SocketHandle socket) {
    return static_cast<int>(socket);
}

SocketTransfer Transferred(ssize_t result) {
    if (result > 0) {
        return {static_cast<std::size_t>(result), false, 0};
    }
    if (result == 0) {
        return {};
    }
    const int error = errno;
    return {0, error == EAGAIN || error == EWOULDBLOCK, error};
}

} // namespace

void StartSockets() {}

int ResolveTcp(const std::string& host, const std::string& port, bool numericHost,
               addrinfo*& found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (numericHost ? AI_NUMERICHOST : 0);
    found = nullptr;
    return ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
}

void FreeAddresses(addrinfo* list) noexcept {
    if (list != nullptr) {
        ::freeaddrinfo(list);
    }
}

const addrinfo* NextAddress(const addrinfo& address) noexcept {
    return address.ai_next;
}

SocketHandle OpenSocket(const addrinfo& address, int& error) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) {
        error = errno;
        return kNoSocket;
    }
#ifdef SO_NOSIGPIPE
    const int on = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return static_cast<SocketHandle>(fd);
}

void CloseSocket(SocketHandle socket) noexcept {
    ::close(Fd(socket));
}

int StartConnect(SocketHandle socket, const addrinfo& address) {
    if (::connect(Fd(socket), address.ai_addr, address.ai_addrlen) == 0) {
        return 0;
    }
    // Interrupted by a signal, the connect goes on in the background.
    return errno == EINPROGRESS || errno == EINTR ? kConnectPending : errno;
}

int ConnectOutcome(SocketHandle socket) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return errno;
    }
    return error;
}

int WaitForSocket(SocketHandle socket, SocketEvent event, int ms, int& error) {
    pollfd wait{Fd(socket), static_cast<short>(event == SocketEvent::Readable ? POLLIN : POLLOUT),
                0};
    const int ready = ::poll(&wait, 1, ms);
    if (ready < 0) {
        if (errno == EINTR) {
            return 0;
        }
        error = errno;
        return -1;
    }
    return ready > 0 ? 1 : 0;
}

SocketTransfer SendSome(SocketHandle socket, std::string_view bytes) {
    for (;;) {
        const ssize_t sent = ::send(Fd(socket), bytes.data(), bytes.size(), kSendFlags);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        SocketTransfer result = Transferred(sent);
        if (sent == 0) {
            result.wouldBlock = true; // nothing taken: wait for room
        }
        return result;
    }
}

SocketTransfer ReceiveSome(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::recv(Fd(socket), buffer, capacity, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return Transferred(got);
    }
}

void SendAtOnce(SocketHandle socket) noexcept {
    const int on = 1;
    (void)::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void AckAtOnce([[maybe_unused]] SocketHandle socket) noexcept {
#ifdef TCP_QUICKACK
    // A server that sends two small segments in a row (ser2net: a telnet
    // answer, then the box's byte) holds the second back until we have
    // acknowledged the first (Nagle's rule), and Linux delays that
    // acknowledgement by up to 40 ms. Quick acknowledgement takes that wait
    // out of every exchange; Linux ends it on its own, so it is renewed
    // after every read.
    const int on = 1;
    (void)::setsockopt(Fd(socket), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

bool IsPeerGone(int error) noexcept {
    // Which of these comes depends only on who sent last.
    return error == 0 || error == ECONNRESET || error == EPIPE;
}

std::string SocketErrorText(int error) {
    return std::strerror(error);
}

std::string ResolverErrorText(int error) {
    return ::gai_strerror(error);
}

} // namespace marbek
