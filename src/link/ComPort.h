#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace marbek {

// A failure of the port itself: the device does not open or close, a write
// does not complete in its time, the device vanished, the port is not open,
// the device has no DTR line, the device name was changed while open.
// what() is the port's own error text, shown to the user as it stands.
class PortError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No byte arrived within the read timeout. Kept apart from PortError: a
// silent box is a protocol outcome, a vanished device is not.
class PortTimeout : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Parity { None, Odd, Even };
enum class StopBits { One, Two };

// Line settings; they take effect when the port opens.
struct LineSettings {
    std::uint32_t baudRate = 115200;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::Two;
    // Handshaking by DTR, RTS or XON/XOFF; the box uses none of them.
    bool dtrHandshake = false;
    bool rtsHandshake = false;
    bool xonXoff = false;
};

// Timeouts in milliseconds, with the meaning of the classic serial timeouts:
// readInterval is the longest pause between two bytes of one read,
// readConstant the total wait of one read (every read here asks for one byte,
// so this is the wait for that byte), and a write of n bytes must complete
// within writeConstant + writeMultiplier * n. Applied at once when the port
// is open, and when it opens.
struct PortTimeouts {
    std::uint32_t readInterval = 1;
    std::uint32_t readConstant = 10;
    std::uint32_t writeConstant = 10;
    std::uint32_t writeMultiplier = 1;
};

// The serial port as the link uses it: a real serial device (termios or
// Win32, also the simulated box behind a pseudo-terminal), a serial port served
// over the network (RFC 2217 or a raw TCP socket), or the simulated box in
// memory.
//
// Every member may throw PortError; the reads also throw PortTimeout.
// Bytes that arrive beyond what a read takes stay queued for the next read;
// the queues are emptied when the port opens and by DiscardInput.
class ComPort {
  public:
    virtual ~ComPort() = default;

    // The device that Open opens (on Linux and macOS a path such as
    // /dev/ttyUSB0), given when the port was made: a port serves one device.
    [[nodiscard]] virtual std::string DeviceName() const = 0;

    virtual void SetLine(const LineSettings& line) = 0;
    virtual void SetTimeouts(const PortTimeouts& timeouts) = 0;
    [[nodiscard]] virtual PortTimeouts Timeouts() const = 0;

    // Changes only the total wait of one read.
    void SetReadConstant(std::uint32_t ms) {
        PortTimeouts t = Timeouts();
        t.readConstant = ms;
        SetTimeouts(t);
    }

    // Asked, while Open waits on something outside the link's own bounded
    // waits (a network port looking up its server's name and connecting),
    // whether the user wants to stop: when it returns true, Open ends at
    // once with PortError. OpenPort passes the dialogue's stop request here.
    // A port whose opening does not wait ignores it.
    virtual void SetStopRequest(std::function<bool()> stopRequested) { (void)stopRequested; }

    // Opens the device for exclusive reading and writing, applies the line
    // settings and timeouts and empties both queues. Does nothing when the
    // port is already open. Throws PortError when the device does not open.
    virtual void Open() = 0;
    // Closes the port; does nothing when it is not open. Throws PortError
    // when closing fails.
    virtual void Close() = 0;
    [[nodiscard]] virtual bool IsOpen() const = 0;

    // Start sending; a write first waits for the previous one to complete.
    // Throws PortError when the port is not open or the write does not
    // complete within the write timeouts.
    virtual void WriteChar(char c) = 0;
    virtual void WriteString(std::string_view text) = 0;

    // Returns once no read is outstanding.
    virtual void WaitForReadCompletion() = 0;

    // One received byte, waiting at most readConstant ms for it.
    // Throws PortTimeout when none arrived in that time.
    [[nodiscard]] virtual std::uint8_t ReadChar() = 0;

    // Reads byte by byte, each byte under the read timeout, up to and
    // including the terminator, and returns all of it. Stops after maxLength
    // bytes without the terminator and returns them (the caller sees the
    // missing terminator). Throws PortTimeout when a byte does not arrive in
    // time; the bytes read until then are lost. maxLength 0 returns an empty
    // string without reading. This default is ReadChar repeated, each byte
    // with its own readConstant ms.
    [[nodiscard]] virtual std::string ReadUntil(char terminator, std::size_t maxLength) {
        std::string text;
        while (text.size() < maxLength) {
            const char c = static_cast<char>(ReadChar());
            text.push_back(c);
            if (c == terminator) {
                break;
            }
        }
        return text;
    }

    // Number of received bytes waiting to be read.
    [[nodiscard]] virtual std::size_t InputCount() = 0;

    // Drops what has arrived and not been read: bytes the box sent unasked
    // (a late or doubled ACK, line noise), so that the next read is the
    // answer to what is written next. Takes only what is there by now, so a
    // line that never stops talking cannot hold it up. An adapter overrides
    // it where its system can drop the driver's queue too.
    virtual void DiscardInput() {
        for (std::size_t stale = InputCount(); stale > 0; --stale) {
            (void)ReadChar();
        }
    }

    // Drive the DTR line inactive / active. Throws PortError when the port
    // is not open or the device has no DTR line.
    virtual void ClearDTR() = 0;
    virtual void SetDTR() = 0;
};

} // namespace marbek
