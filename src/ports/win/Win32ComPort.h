#pragma once

#include "ports/DevicePort.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace marbek {

// The port contract over a Windows COM port (CreateFile, a DCB, the
// COMMTIMEOUTS), without Qt: marbek-cli.exe carries it in process.
//
// The contract's timeouts are the classic serial ones, so they go to the
// driver as they stand: a read of one byte returns a byte already received
// at once and otherwise waits up to readConstant ms for one (the driver's
// "return at once or wait for the first byte" mode); a write of n bytes
// must complete within writeConstant + writeMultiplier * n ms, else it is a
// PortError. Reads and writes are synchronous; no read is ever outstanding.
//
// Threading: one thread at a time, as every port.
//
// Errors: PortError's text names the port and gives Windows' reason
// (FormatMessage): "Cannot open COM7: The system cannot find the file
// specified." A device that vanished (an unplugged USB adapter) fails the
// next read or write with PortError, never with PortTimeout.
//
// Line settings apply at the next Open, which throws PortError for data
// bits other than 5 to 8 and a baud rate of 0.
class Win32ComPort final : public DevicePort {
  public:
    // device: "COM5" or "\\.\COM12" (the form that reaches every COM port,
    // also those above COM9); a bare name is opened as \\.\NAME.
    explicit Win32ComPort(std::string device) : DevicePort(std::move(device)) {}
    ~Win32ComPort() override;
    Win32ComPort(const Win32ComPort&) = delete;
    Win32ComPort& operator=(const Win32ComPort&) = delete;

    // Take effect at once, also on an open port.
    void SetTimeouts(const PortTimeouts& timeouts) override;

    // Opens the port for this program alone (Windows lets no second program
    // open it), sets the line (115200 8N2 without flow control by default)
    // and the timeouts, raises DTR and RTS, and empties both queues. Does
    // nothing when open. Throws PortError when the port is missing, held by
    // another program, not a serial port, or refuses a setting; the port is
    // then closed.
    void Open() override;
    // Closes the port; unread input is dropped. Never throws.
    void Close() override;
    [[nodiscard]] bool IsOpen() const override;

    void WriteChar(char c) override;
    // An empty string writes nothing.
    void WriteString(std::string_view text) override;

    void WaitForReadCompletion() override;

    // Throws PortTimeout when no byte arrived within readConstant ms.
    [[nodiscard]] std::uint8_t ReadChar() override;

    // The driver's count of received bytes (ClearCommError). Does not wait.
    [[nodiscard]] std::size_t InputCount() override;
    // Drops the driver's input queue (PurgeComm).
    void DiscardInput() override;

    // EscapeCommFunction; PortError with Windows' reason when the port is
    // not open or the device has no DTR line.
    void ClearDTR() override;
    void SetDTR() override;

  private:
    void Write(const char* data, std::size_t count);
    void ApplyTimeouts();
    void SetDtrLine(bool active);
    [[noreturn]] void ThrowSystemError(const char* operation, unsigned long error) const;
    [[nodiscard]] std::string ShownName() const override;

    void* handle_ = nullptr; // the open port's HANDLE; null while closed
};

} // namespace marbek
