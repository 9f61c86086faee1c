#pragma once

#include "ports/DevicePort.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>
#include <utility>
#include <vector>

namespace marbek {

// The port contract over a POSIX serial device (termios), without Qt: the
// command line and the window carry it in process.
//
// The device is opened non-blocking and every wait is a poll with its own
// bound, so the contract's timeouts hold whatever the driver does: a read of
// one byte returns a byte already received at once and otherwise waits up
// to readConstant ms for one; a write of n bytes must be taken by the driver
// within writeConstant + writeMultiplier * n ms. Bytes are read from the
// driver in blocks and handed out one at a time.
//
// Threading: one thread at a time; a session may run on another thread than
// the one before (the window runs its sessions on a worker).
//
// Errors: PortError's text names the device and gives the system's reason:
// "Cannot open /dev/ttyUSB0: Permission denied". A device that vanished (an
// unplugged USB adapter, the far end of a pseudo-terminal closed) is a
// PortError on the next read or write, never a PortTimeout.
//
// Line settings apply at the next Open, which throws PortError for data
// bits other than 5 to 8, a baud rate the system has no speed for, DTR
// handshaking (no POSIX terminal offers it), or RTS and XON/XOFF
// handshaking together. Timeouts take effect at once: every read and write
// looks them up when it starts; readInterval is not used: every read takes
// one byte.
class TermiosComPort final : public DevicePort {
  public:
    // The driver calls that a pseudo-terminal cannot show, so that a test
    // can see what they ask for: the modem lines (it has none) and the
    // output flush (its output is never stuck).
    struct DriverCalls {
        int (*modemLines)(int fd, unsigned long request, int* lines); // TIOCMBIS / TIOCMBIC
        int (*flush)(int fd, int queue);                              // tcflush
    };
    [[nodiscard]] static DriverCalls SystemCalls();

    // device: a path such as /dev/ttyUSB0 or /dev/pts/3 (a bare name such as
    // ttyUSB0 is taken to live in /dev).
    explicit TermiosComPort(std::string device, DriverCalls calls = SystemCalls())
        : DevicePort(std::move(device)), calls_(calls) {}
    ~TermiosComPort() override;
    TermiosComPort(const TermiosComPort&) = delete;
    TermiosComPort& operator=(const TermiosComPort&) = delete;

    // Opens the device for this program alone (an exclusive lock on the
    // device, which a second opener here or in another copy of this program
    // fails on, and TIOCEXCL for other programs), sets it raw with the line
    // settings, sets a USB adapter's low-latency flag, and empties both
    // queues. Does nothing when open. Throws PortError when the device is
    // missing, held, not a terminal, or refuses a setting; the port is then
    // closed.
    void Open() override;
    // Puts back the device's own settings and low-latency flag, clears the
    // exclusive mode and closes it; unread input, and output left over from a failed write, are
    // dropped. Does nothing when the port is not open. Never throws.
    void Close() override;
    [[nodiscard]] bool IsOpen() const override;

    // Throw PortError when the port is not open, the device vanished or
    // failed, or the driver did not take the bytes in time. An empty string
    // writes nothing.
    void WriteChar(char c) override;
    void WriteString(std::string_view text) override;

    // Returns at once: no read is ever outstanding.
    void WaitForReadCompletion() override;

    // Throws PortTimeout when no byte arrived within readConstant ms,
    // PortError when the port is not open or the device failed or vanished.
    [[nodiscard]] std::uint8_t ReadChar() override;

    // Bytes received and not yet read, after taking in what the driver holds.
    // Does not wait. Throws PortError as ReadChar does.
    [[nodiscard]] std::size_t InputCount() override;
    // Drops what was taken in and the driver's input queue.
    void DiscardInput() override;

    // TIOCMBIC / TIOCMBIS; PortError when the port is not open or the
    // device has no modem lines (a pseudo-terminal has none).
    void ClearDTR() override;
    void SetDTR() override;

  private:
    void Write(const char* data, std::size_t count);
    void SetDtrLine(bool active);
    // Moves what the driver holds into input_ without waiting; throws
    // PortError when the device failed or vanished.
    void TakeInInput();
    // Waits up to ms for events on the device; true when something happened.
    [[nodiscard]] bool WaitFor(short events, int ms, const char* operation);
    [[noreturn]] void ThrowSystemError(const char* operation, int error) const;
    [[noreturn]] void ThrowDeviceGone(const char* operation) const;

    DriverCalls calls_;
    int fd_ = -1;                         // the open device; -1 while closed
    bool exclusive_ = false;              // TIOCEXCL set by this port, cleared at close
    std::vector<std::uint8_t> input_;     // taken in from the driver, not read yet
    std::size_t inputStart_ = 0;          // the next byte to hand out
    termios saved_{};                     // the device's settings before Open, to put back
    bool writeFailed_ = false;            // output may be left in the driver
    std::optional<int> savedSerialFlags_; // to restore at close after the low-latency flag
};

} // namespace marbek
