/*
 * Wraps Winsock in small calls that report failure through return values and error codes; only
 * starting the library throws. StartSockets has to run before the others. A connection then goes
 * from ResolveTcp through OpenSocket to StartConnect, and a pending connect is finished with
 * WaitForSocket for writability and ConnectOutcome. Sockets are set non-blocking, so SendSome and
 * ReceiveSome report wouldBlock and leave the waiting to WaitForSocket.
 */
#include "ports/net/SocketCalls.h"

#include "core/win/WideText.h"
#include "link/ComPort.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

// Winsock's side of the socket calls: SOCKET handles, WSAGetLastError,
// WSAPoll. Winsock's calls are not interrupted by signals.

namespace marbek {
namespace {

SOCKET Native(SocketHandle socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock takes lengths as int, so a larger size is cut: 3,000,000,000 bytes become 2,147,483,647.
// The transfer's count tells the caller how far it got.
int ChunkSize(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

SocketTransfer Transferred(int result) {
    if (result > 0) {
        return {static_cast<std::size_t>(result), false, 0};
    }
    if (result == 0) {
        return {};
    }
    // Read before any other Winsock call can replace the thread's last error. The code stays in
    // error even when wouldBlock is set, so wouldBlock has to be looked at first.
    const int error = ::WSAGetLastError();
    return {0, error == WSAEWOULDBLOCK, error};
}

} // namespace

void StartSockets() {
    static std::once_flag started;
    // If the start throws, the flag stays unset and the next call tries again.
    std::call_once(started, [] {
        WSADATA data{};
        if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
            throw PortError("Cannot use the network: " + SystemErrorText(error));
        }
    });
}

int ResolveTcp(const std::string& host, const std::string& port, bool numericHost,
               addrinfo*& found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port must be digits; with numericHost the host must be a literal address too, and no
    // name lookup takes place.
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
    const SOCKET socket = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (socket == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        return kNoSocket;
    }
    u_long on = 1;
    (void)::ioctlsocket(socket, FIONBIO, &on);
    return static_cast<SocketHandle>(socket);
}

void CloseSocket(SocketHandle socket) noexcept {
    ::closesocket(Native(socket));
}

int StartConnect(SocketHandle socket, const addrinfo& address) {
    if (::connect(Native(socket), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return 0;
    }
    const int error = ::WSAGetLastError();
    // A non-blocking connect normally ends here with WSAEWOULDBLOCK: it is under way, not failed.
    return error == WSAEWOULDBLOCK ? kConnectPending : error;
}

int ConnectOutcome(SocketHandle socket) {
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                     &size) != 0) {
        return ::WSAGetLastError();
    }
    return error;
}

// Returns 1 when poll reports something, 0 when ms ran out, and -1 on failure, the only case that
// sets error. An error or hang-up also counts as 1.
int WaitForSocket(SocketHandle socket, SocketEvent event, int ms, int& error) {
    WSAPOLLFD wait{Native(socket),
                   static_cast<short>(event == SocketEvent::Readable ? POLLIN : POLLOUT), 0};
    const int ready = ::WSAPoll(&wait, 1, ms);
    if (ready < 0) {
        error = ::WSAGetLastError();
        return -1;
    }
    return ready > 0 ? 1 : 0;
}

SocketTransfer SendSome(SocketHandle socket, std::string_view bytes) {
    SocketTransfer result =
        Transferred(::send(Native(socket), bytes.data(), ChunkSize(bytes.size()), 0));
    if (result.count == 0 && result.error == 0) {
        result.wouldBlock = true; // nothing taken: wait for room
    }
    return result;
}

SocketTransfer ReceiveSome(SocketHandle socket, std::uint8_t* buffer, std::size_t capacity) {
    return Transferred(
        ::recv(Native(socket), reinterpret_cast<char*>(buffer), ChunkSize(capacity), 0));
}

void SendAtOnce(SocketHandle socket) noexcept {
    const BOOL on = TRUE;
    (void)::setsockopt(Native(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                       sizeof on);
}

// Windows acknowledges at once where it matters here: TCP_NODELAY on the
// server's side is what keeps its answers from waiting.
void AckAtOnce(SocketHandle /*socket*/) noexcept {}

// Zero counts because an orderly end makes recv return 0, which Transferred passes on without an
// error.
bool IsPeerGone(int error) noexcept {
    return error == 0 || error == WSAECONNRESET || error == WSAECONNABORTED ||
           error == WSAESHUTDOWN;
}

std::string SocketErrorText(int error) {
    return SystemErrorText(static_cast<unsigned long>(error));
}

// On Windows getaddrinfo returns Winsock error codes, so the system's texts cover them as well.
std::string ResolverErrorText(int error) {
    return SystemErrorText(static_cast<unsigned long>(error));
}

} // namespace marbek
