#include "ports/net/TcpConnection.h"

#include "link/ComPort.h"
#include "link/PortWaits.h"
#include "ports/net/SocketCalls.h"

#include <algorithm>

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

// How a connect to one address ended.
struct ConnectEnd {
    enum Kind { Connected, Failed, TimedOut, Cancelled };
    Kind kind = Failed;
    int error = 0; // the system's error number, for Failed
};

// Connects the socket to the address before the deadline, looking at the
// stop request every kStopLookMs.
ConnectEnd ConnectBefore(SocketHandle socket, const addrinfo& address,
                         TcpConnection::Deadline deadline, const StopCheck& stopRequested) {
    const int started = StartConnect(socket, address);
    if (started != kConnectPending) {
        return {started == 0 ? ConnectEnd::Connected : ConnectEnd::Failed, started};
    }
    int ready = 0;
    int error = 0;
    while (ready == 0) {
        if (stopRequested && stopRequested()) {
            return {ConnectEnd::Cancelled};
        }
        if (Clock::now() >= deadline) {
            return {ConnectEnd::TimedOut};
        }
        ready = WaitForSocket(socket, SocketEvent::Writable,
                              std::min(MsUntil(deadline), int(kStopLookMs.count())), error);
    }
    if (ready < 0) {
        return {ConnectEnd::Failed, error};
    }
    const int outcome = ConnectOutcome(socket);
    return {outcome == 0 ? ConnectEnd::Connected : ConnectEnd::Failed, outcome};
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
    StartSockets();
    const AddressList list = LookUpTcpAddresses(host, port, label, timeoutMs, stopRequested);
    const Deadline deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reason = "no address";
    for (const addrinfo* address = list.get(); address != nullptr;
         address = NextAddress(*address)) {
        int error = 0;
        const SocketHandle socket = OpenSocket(*address, error);
        if (socket == kNoSocket) {
            reason = SocketErrorText(error);
            continue;
        }
        const ConnectEnd end = ConnectBefore(socket, *address, deadline, stopRequested);
        if (end.kind == ConnectEnd::Connected) {
            // Without it, each one-byte command waits for the ACK of the one before.
            SendAtOnce(socket);
            socket_ = socket;
            return;
        }
        CloseSocket(socket);
        if (end.kind == ConnectEnd::Cancelled) {
            reason = kConnectCancelled;
            break;
        }
        if (end.kind == ConnectEnd::TimedOut) {
            reason = "no answer within " + std::to_string(timeoutMs) + " ms";
            break; // the time is spent for every other address too
        }
        reason = SocketErrorText(end.error);
    }
    throw PortError(ConnectFailure(label, reason));
}

void TcpConnection::Close() noexcept {
    if (socket_ != kNoSocket) {
        CloseSocket(socket_);
        socket_ = kNoSocket;
    }
}

bool TcpConnection::IsOpen() const noexcept {
    return socket_ != kNoSocket;
}

void TcpConnection::SendAll(std::string_view bytes, Deadline deadline) {
    if (!IsOpen()) {
        throw PortError("Cannot write to " + label_ + ": the connection is not open");
    }
    while (!bytes.empty()) {
        const SocketTransfer sent = SendSome(socket_, bytes);
        if (sent.count > 0) {
            bytes.remove_prefix(sent.count);
            continue;
        }
        if (!sent.wouldBlock) {
            ThrowClosed(sent.error);
        }
        if (!WaitFor(SocketEvent::Writable, deadline)) {
            throw PortError("Cannot write to " + label_ + ": " + std::to_string(bytes.size()) +
                            " bytes not taken in time");
        }
    }
}

std::size_t TcpConnection::Receive(std::uint8_t* buffer, std::size_t capacity, Deadline deadline) {
    if (!IsOpen()) {
        throw PortError("Cannot read from " + label_ + ": the connection is not open");
    }
    for (;;) {
        const SocketTransfer got = ReceiveSome(socket_, buffer, capacity);
        AckAtOnce(socket_);
        if (got.count > 0) {
            return got.count;
        }
        if (!got.wouldBlock) {
            ThrowClosed(got.error); // error 0: the peer ended the connection
        }
        if (!WaitFor(SocketEvent::Readable, deadline)) {
            return 0;
        }
    }
}

void TcpConnection::ThrowClosed(int error) const {
    const std::string connection = "the connection to " + label_;
    // An orderly end, a reset and a write after the end all mean the same
    // to the user: the server (or the box behind it) went away.
    if (IsPeerGone(error)) {
        throw PortError(connection + " was closed");
    }
    throw PortError(connection + " failed: " + SocketErrorText(error));
}

bool TcpConnection::WaitFor(SocketEvent event, Deadline deadline) const {
    for (;;) {
        int error = 0;
        const int ready = WaitForSocket(socket_, event, MsUntil(deadline), error);
        if (ready > 0) {
            return true; // an error or hang-up shows in the next receive or send
        }
        if (ready < 0) {
            ThrowClosed(error);
        }
        // A signal may end the wait early: only the deadline ends it.
        if (Clock::now() >= deadline) {
            return false;
        }
    }
}

} // namespace marbek
