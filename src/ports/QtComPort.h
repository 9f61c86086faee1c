#pragma once

#include "link/ComPort.h"

#include <QtCore/qglobal.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

QT_FORWARD_DECLARE_CLASS(QSerialPort)

namespace marbek {

// The port contract over a real serial device (QSerialPort), driven with the
// blocking waitFor* calls only.
//
// Threading: Open creates the QSerialPort on the calling thread and Close
// destroys it, so Open, every read and write, and Close of one session must
// run on one thread; the next session may run on another. The window runs its
// sessions on a worker thread, the command line on its main thread. No member
// may be called from two threads at once.
//
// A QCoreApplication is not required: the blocking calls poll the device
// themselves. On a thread without a Qt event dispatcher (the main thread
// before a QCoreApplication exists, or a plain std::thread), Qt prints
// "QSocketNotifier: Can only be used with threads started with QThread" to
// stderr when the port opens and at its first write. A QCoreApplication on the
// main thread, or a QThread as the worker, avoids the message.
//
// Errors: PortError's text names the device and gives the system's or Qt's
// reason. A device that vanished (an unplugged USB adapter, the far end of a
// pseudo-terminal closed) is a PortError on the next read or write, never a
// PortTimeout.
class QtComPort final : public ComPort {
  public:
    QtComPort();
    ~QtComPort() override;
    QtComPort(const QtComPort&) = delete;
    QtComPort& operator=(const QtComPort&) = delete;

    // A device path such as /dev/ttyUSB0 or /dev/pts/3, passed to Qt as it
    // stands (a bare name such as ttyUSB0 is taken to live in /dev). Throws
    // PortError while the port is open; the name is then unchanged.
    void SetDeviceName(const std::string& name) override;
    [[nodiscard]] std::string DeviceName() const override;

    // Stored, and applied by the next Open (not to a port that is open). Open
    // throws PortError for what Qt cannot set: data bits other than 5 to 8, a
    // baud rate of 0 or above 2^31 - 1, DTR handshaking, or RTS and XON/XOFF
    // handshaking together.
    void SetLine(const LineSettings& line) override;
    // Take effect at once: every read and write looks them up when it starts.
    // readInterval is not used: every read takes one byte, so no pause between
    // bytes of one read can occur.
    void SetTimeouts(const PortTimeouts& timeouts) override;
    [[nodiscard]] PortTimeouts Timeouts() const override;

    // Opens the device for exclusive reading and writing (a lock file and
    // TIOCEXCL, so a second opener fails), applies the line settings, and
    // empties the input and output queues, the device's and Qt's. Does nothing
    // when the port is open. Throws PortError when the device is missing,
    // held by another program, not a serial device, or refuses a setting; the
    // port is then closed.
    void Open() override;
    // Closes the port; unread input, and output left over from a failed
    // write, are dropped. Does nothing when the port is not open. Never
    // throws: Qt reports no failure of close, not even for a vanished device.
    void Close() override;
    [[nodiscard]] bool IsOpen() const override;

    // Hand the bytes to the device driver, waiting at most
    // writeConstant + writeMultiplier * n ms for it to take all of them; they
    // leave the wire after the call returns. Throws PortError when the port is
    // not open, the device vanished or failed, or the driver did not take the
    // bytes in time. An empty string writes nothing.
    void WriteChar(char c) override;
    void WriteString(std::string_view text) override;

    // Returns at once: every read completes, or fails, before it returns, so
    // no read is ever outstanding.
    void WaitForReadCompletion() override;

    // A byte already received is returned at once; otherwise waits up to
    // readConstant ms. Throws PortTimeout when no byte arrived in that time,
    // PortError when the port is not open or the device failed or vanished.
    [[nodiscard]] std::uint8_t ReadChar() override;

    // ReadUntil is the contract's own: ReadChar repeated.

    // Bytes received and not yet read: Qt's buffer after taking in what the
    // system already holds. Does not wait. Throws PortError when the port is
    // not open or the device failed or vanished.
    [[nodiscard]] std::size_t InputCount() override;
    // Drops Qt's buffer and the driver's queue at once.
    void DiscardInput() override;

    // Throw PortError when the port is not open or the device has no modem
    // lines (a pseudo-terminal has none).
    void ClearDTR() override;
    void SetDTR() override;

  private:
    void RequireOpen(const char* operation) const;
    void Write(const char* data, std::size_t count);
    void SetDtrLine(bool active);
    // Throws PortError when the last wait failed for another reason than
    // running out of time.
    void ThrowOnDeviceFailure(const char* operation);
    [[nodiscard]] bool DeviceGone() const;
    [[nodiscard]] std::string ErrorText(const char* operation) const;

    std::string deviceName_;
    LineSettings line_;
    PortTimeouts timeouts_;
    std::unique_ptr<QSerialPort> port_;   // present exactly while open
    std::optional<int> savedSerialFlags_; // to restore at close after the low-latency flag
};

} // namespace marbek
