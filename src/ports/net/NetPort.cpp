/*
 * Runs a serial port's reads and writes over one TCP connection, leaving the wire format to the
 * subclass. Writes pass through Encode to SendWire; received bytes pass through Decode into
 * input_, the queue that ReadChar and InputCount serve from. Open must come first: it connects,
 * then lets the subclass set its session up, and the read, write and DTR calls check for an open
 * port.
 */
#include "ports/net/NetPort.h"

#include "link/PortWaits.h"

#include <array>
#include <utility>

namespace marbek {
namespace {

// Reads of what has arrived that one InputCount or DiscardInput makes at
// the most: a server that keeps sending cannot hold them up.
constexpr int kMostReadsAtOnce = 16;
constexpr std::size_t kReceiveChunk = 4096;

} // namespace

NetPort::NetPort(std::string deviceName, NetAddress address)
    : DevicePort(std::move(deviceName)), address_(std::move(address)) {}

NetPort::~NetPort() {
    NetPort::Close();
}

void NetPort::SetStopRequest(std::function<bool()> stopRequested) {
    stopRequested_ = std::move(stopRequested);
}

void NetPort::Open() {
    if (IsOpen()) {
        return;
    }
    connection_.Connect(address_.host, address_.port, address_.HostPort(), kConnectTimeoutMs,
                        stopRequested_);
    try {
        StartSession();
    } catch (...) {
        Close();
        throw;
    }
    // Comes after StartSession because its waits for answers go through ReceiveBefore, which may
    // already have queued data.
    input_.clear();
}

void NetPort::Close() {
    connection_.Close();
    input_.clear();
}

bool NetPort::IsOpen() const {
    return connection_.IsOpen();
}

void NetPort::WriteChar(char c) {
    WriteString(std::string_view(&c, 1));
}

void NetPort::WriteString(std::string_view text) {
    RequireOpen("write to");
    // Empty text never reaches Encode, so a purge that Rfc2217Port has waiting stays there until
    // real data is written.
    if (!text.empty()) {
        SendWire(Encode(text));
    }
}

void NetPort::WaitForReadCompletion() {}

std::uint8_t NetPort::ReadChar() {
    RequireOpen("read from");
    const std::uint32_t waitMs = Timeouts().readConstant;
    const TcpConnection::Deadline deadline = DeadlineAfter(waitMs);
    // A receive may bring telnet commands only, so wait again for the rest.
    if (!ReceiveUntil([this] { return !input_.empty(); }, deadline)) {
        std::string held;
        ReadWaitOver(held);
        input_.insert(input_.end(), held.begin(), held.end());
    }
    if (input_.empty()) {
        throw PortTimeout("No byte from " + ShownName() + " within " + std::to_string(waitMs) +
                          " ms");
    }
    const std::uint8_t byte = input_.front();
    input_.pop_front();
    return byte;
}

std::size_t NetPort::InputCount() {
    RequireOpen("read from");
    TakeWhatArrived();
    return input_.size();
}

void NetPort::DiscardInput() {
    RequireOpen("read from");
    // Emptying the queue alone would leave bytes already received by the system to turn up in the
    // next read.
    TakeWhatArrived();
    RequestPurge();
    input_.clear();
}

void NetPort::ClearDTR() {
    RequireOpen("lower DTR on");
    ChangeDtr(false);
}

void NetPort::SetDTR() {
    RequireOpen("raise DTR on");
    ChangeDtr(true);
}

void NetPort::SendWire(std::string_view wire) {
    connection_.SendAll(wire, DeadlineAfter(WriteAllowanceMs(Timeouts(), wire.size())));
}

bool NetPort::ReceiveUntil(const std::function<bool()>& done, TcpConnection::Deadline deadline) {
    while (!done()) {
        if (!ReceiveBefore(deadline) || TcpConnection::Deadline::clock::now() >= deadline) {
            return done();
        }
    }
    return true;
}

bool NetPort::ReceiveBefore(TcpConnection::Deadline deadline) {
    std::array<std::uint8_t, kReceiveChunk> chunk{};
    const std::size_t count = connection_.Receive(chunk.data(), chunk.size(), deadline);
    if (count == 0) {
        return false;
    }
    std::string data;
    // Decode may send as well: Rfc2217Port answers telnet requests from here, so a read can also
    // fail on a write.
    Decode(chunk.data(), count, data);
    input_.insert(input_.end(), data.begin(), data.end());
    // True even when Decode found no data, so callers go on past a chunk of telnet commands.
    return true;
}

void NetPort::TakeWhatArrived() {
    // A deadline of now makes each receive take only what is there, at most 16 chunks of 4096, or
    // 65536 bytes, in one call.
    const TcpConnection::Deadline now = TcpConnection::Deadline::clock::now();
    for (int read = 0; read < kMostReadsAtOnce && ReceiveBefore(now); ++read) {
    }
}

} // namespace marbek
