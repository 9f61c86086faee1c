#pragma once

#include "ports/DevicePort.h"
#include "ports/net/NetAddress.h"
#include "ports/net/TcpConnection.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace marbek {

// What the network ports share: the port contract over one TCP connection
// of our own (no Qt), for a serial port that a server such as ser2net
// serves. The port is made for one address; its device name is the port
// text as the user typed it, "rfc2217://HOST:PORT" or "socket://HOST:PORT".
// What travels on the connection (plain bytes, or
// telnet with its commands) is the subclass's.
//
// Threading: one thread at a time, as every port.
//
// Errors: PortError's text names the address as typed. A connection that
// the server closes, or that breaks, is a PortError on the next read, write,
// InputCount or DiscardInput ("the connection to HOST:PORT was closed"),
// never a PortTimeout: it fails as an unplugged adapter does.
//
// The line settings are handed to the server by the next Open where the
// kind of port can (RFC 2217). The timeouts take effect at once;
// readInterval is not used: every read takes one byte.
class NetPort : public DevicePort {
  public:
    ~NetPort() override;
    NetPort(const NetPort&) = delete;
    NetPort& operator=(const NetPort&) = delete;

    // Kept for Open: the name lookup and the connect end at once when it
    // returns true.
    void SetStopRequest(std::function<bool()> stopRequested) override;

    // Looks the server up within kConnectTimeoutMs and connects within
    // kConnectTimeoutMs more, sets the connection up (the subclass's part)
    // and empties the input queue. Does nothing when open. Throws PortError
    // when the connection is refused or not made in time ("Cannot connect to HOST:PORT: Connection
    // refused"), a stop was requested meanwhile ("...: cancelled"), or the set-up fails; the port
    // is then closed.
    void Open() override;
    // Closes the connection; unread input is dropped. Never throws.
    void Close() override;
    [[nodiscard]] bool IsOpen() const override;

    // Send the bytes, waiting at most writeConstant + writeMultiplier * n ms
    // (n counted on the wire) for the system to take them.
    void WriteChar(char c) override;
    void WriteString(std::string_view text) override;

    // Returns at once: no read is ever outstanding.
    void WaitForReadCompletion() override;

    // A byte already received is returned at once; otherwise waits up to
    // readConstant ms. Throws PortTimeout when none came in that time.
    [[nodiscard]] std::uint8_t ReadChar() override;

    // Takes in what has arrived by now, without waiting, and counts it.
    [[nodiscard]] std::size_t InputCount() override;
    // Takes in what has arrived by now, lets the subclass ask the server to
    // drop its own (RequestPurge), and drops all received data.
    void DiscardInput() override;

    // Throw PortError when the port is not open; otherwise the subclass's.
    void ClearDTR() override;
    void SetDTR() override;

    // The longest wait for the server's name to be found, and again for the
    // connection to be accepted.
    static constexpr std::uint32_t kConnectTimeoutMs = 3000;

  protected:
    // deviceName: the port text the address was read from.
    NetPort(std::string deviceName, NetAddress address);

    // After the connection is made, before the input queue is emptied:
    // what the connection needs set up. May throw PortError.
    virtual void StartSession() {}
    // Received bytes as they came; appends the data among them to data.
    virtual void Decode(const std::uint8_t* bytes, std::size_t count, std::string& data) = 0;
    // The data as it goes on the wire.
    [[nodiscard]] virtual std::string Encode(std::string_view data) = 0;
    // Input is being discarded; the server may be asked to drop its own.
    virtual void RequestPurge() {}
    // Drive DTR (the port is open).
    virtual void ChangeDtr(bool active) = 0;
    // A read's wait is over with nothing to read: appends to data what the
    // subclass held back and now gives up holding.
    virtual void ReadWaitOver(std::string& data) { (void)data; }

    // For the subclasses: send wire bytes under the write timeouts.
    void SendWire(std::string_view wire);
    // Receives (and decodes) until done() holds or the deadline passes;
    // returns done(). Receives at least once, even after the deadline, and
    // at most once after it: a server that keeps sending what does not
    // make done() true cannot hold the caller.
    [[nodiscard]] bool ReceiveUntil(const std::function<bool()>& done,
                                    TcpConnection::Deadline deadline);

  private:
    // Receives once, waiting until the deadline; false when nothing came.
    [[nodiscard]] bool ReceiveBefore(TcpConnection::Deadline deadline);
    // Receives what has arrived, bounded so that a server that never stops
    // sending cannot hold the caller.
    void TakeWhatArrived();

    NetAddress address_;
    TcpConnection connection_;
    std::function<bool()> stopRequested_;
    std::deque<std::uint8_t> input_;
};

} // namespace marbek
