/*
 * Drives one Windows serial port with blocking Win32 calls, all made through the single handle_.
 * Open turns the line settings and timeouts held by the base class into a DCB and a COMMTIMEOUTS;
 * after that, reads, writes, queue queries and DTR changes go straight to the driver. Each of
 * those operations calls RequireOpen first, so Open has to come before them, and Close brings the
 * object back to where Open can be called again. A failed Win32 call ends in ThrowSystemError,
 * while a read that merely runs out of time throws PortTimeout.
 */
#include "ports/win/Win32ComPort.h"

#include "core/win/WideText.h"
#include "link/Link.h"
#include "ports/SerialPort.h"

#include <windows.h>

namespace marbek {
namespace {

HANDLE Native(void* handle) {
    return static_cast<HANDLE>(handle);
}

// Empty when the port can be set up this way, else the reason it cannot.
std::string UnsupportedSetting(const LineSettings& line) {
    if (line.dataBits < 5 || line.dataBits > 8) {
        return std::to_string(line.dataBits) + " data bits are not supported";
    }
    if (line.baudRate == 0) {
        return "the baud rate 0 is not supported";
    }
    return {};
}

BYTE ParityOf(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return ODDPARITY;
    case Parity::Even:
        return EVENPARITY;
    case Parity::None:
        break;
    }
    return NOPARITY;
}

// The line settings in the port's DCB; everything the box does not use off.
void Apply(const LineSettings& line, DCB& dcb) {
    dcb.BaudRate = line.baudRate;
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = ParityOf(line.parity);
    dcb.StopBits = line.stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != Parity::None;
    // With the handshake on, the driver switches RTS itself and holds output back while CTS is
    // off; without it RTS simply stays on and CTS is ignored.
    dcb.fOutxCtsFlow = line.rtsHandshake;
    dcb.fRtsControl = line.rtsHandshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutxDsrFlow = line.dtrHandshake;
    dcb.fDtrControl = line.dtrHandshake ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    // Set to TRUE, the driver would drop bytes that arrive while DSR is off.
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = line.xonXoff;
    dcb.fInX = line.xonXoff;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE; // an error must not stall every later read and write
}

// A read returns a byte already received at once, else waits up to
// readConstant ms for the first one: the driver's mode for "interval and
// multiplier MAXDWORD, a constant between 0 and MAXDWORD". A constant of 0
// is "return at once" in the plain form.
COMMTIMEOUTS ToWin32(const PortTimeouts& t) {
    COMMTIMEOUTS out{};
    if (t.readConstant == 0) {
        // With both total read timeouts left at 0, this makes ReadFile return at once, with or
        // without a byte.
        out.ReadIntervalTimeout = MAXDWORD;
    } else {
        out.ReadIntervalTimeout = MAXDWORD;
        out.ReadTotalTimeoutMultiplier = MAXDWORD;
        // MAXDWORD itself lies outside the range this mode accepts, so the longest wait is cut by
        // 1 ms; a readConstant of 500 goes through as 500.
        out.ReadTotalTimeoutConstant = t.readConstant == MAXDWORD ? MAXDWORD - 1 : t.readConstant;
    }
    out.WriteTotalTimeoutMultiplier = t.writeMultiplier;
    out.WriteTotalTimeoutConstant = t.writeConstant;
    return out;
}

} // namespace

std::unique_ptr<ComPort> MakeSerialPort(std::string device) {
    return std::make_unique<Win32ComPort>(std::move(device));
}

Win32ComPort::~Win32ComPort() {
    Close();
}

void Win32ComPort::SetTimeouts(const PortTimeouts& timeouts) {
    // Copied before the base class takes the new values, since the comparison needs the old ones.
    const PortTimeouts before = Timeouts();
    const bool changed = timeouts.readConstant != before.readConstant ||
                         timeouts.writeConstant != before.writeConstant ||
                         timeouts.writeMultiplier != before.writeMultiplier;
    DevicePort::SetTimeouts(timeouts);
    // The link sets the read wait before every answer; the driver is only
    // asked when it changes.
    if (handle_ != nullptr && changed) {
        ApplyTimeouts();
    }
}

void Win32ComPort::ApplyTimeouts() {
    COMMTIMEOUTS timeouts = ToWin32(Timeouts());
    if (!::SetCommTimeouts(Native(handle_), &timeouts)) {
        ThrowSystemError("set the timeouts of", ::GetLastError());
    }
}

void Win32ComPort::Open() {
    if (handle_ != nullptr) {
        return;
    }
    // Checked before CreateFileW, so a refused setting never touches the device.
    if (const std::string reason = UnsupportedSetting(Line()); !reason.empty()) {
        throw PortError(FailureText("open", reason));
    }
    const std::wstring path = WideFromUtf8(DeviceNameFor(DeviceName()));
    // Share mode 0 asks for exclusive use, and flags of 0 make the handle synchronous, which is
    // why ReadFile and WriteFile can be called without an OVERLAPPED.
    const HANDLE port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        ThrowSystemError("open", ::GetLastError());
    }
    // Stored before the setup because ApplyTimeouts works on handle_ and the catch block relies on
    // Close to release it.
    handle_ = port;
    try {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        // The DCB is read first so that members Apply does not set, such as the XON and XOFF
        // limits, keep the driver's current values.
        if (!::GetCommState(port, &dcb)) {
            ThrowSystemError("open", ::GetLastError());
        }
        Apply(Line(), dcb);
        if (!::SetCommState(port, &dcb)) {
            ThrowSystemError("open", ::GetLastError());
        }
        ApplyTimeouts();
        // Without this, the first ReadChar could return a byte that arrived before the new line
        // settings were in force.
        if (!::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT)) {
            ThrowSystemError("open", ::GetLastError());
        }
    } catch (...) {
        Close();
        throw;
    }
}

void Win32ComPort::Close() {
    if (handle_ == nullptr) {
        return;
    }
    (void)::CloseHandle(Native(handle_));
    // Null marks the port as closed, so the destructor does not close the handle a second time
    // after an explicit Close.
    handle_ = nullptr;
}

bool Win32ComPort::IsOpen() const {
    return handle_ != nullptr;
}

void Win32ComPort::WriteChar(char c) {
    Write(&c, 1);
}

void Win32ComPort::WriteString(std::string_view text) {
    Write(text.data(), text.size());
}

void Win32ComPort::Write(const char* data, std::size_t count) {
    RequireOpen("write to");
    while (count > 0) {
        // One WriteFile takes at most 1 MiB, which also keeps the cast to DWORD in range:
        // 2,500,000 bytes go out as 1,048,576, 1,048,576 and 402,848.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1U << 20));
        DWORD written = 0;
        if (!::WriteFile(Native(handle_), data, chunk, &written, nullptr)) {
            ThrowSystemError("write to", ::GetLastError());
        }
        if (written < chunk) {
            // The write timeouts ran out before the driver sent it all.
            throw PortError(FailureText("write to", std::to_string(count - written) +
                                                        " bytes not sent in time"));
        }
        data += written;
        count -= written;
    }
}

void Win32ComPort::WaitForReadCompletion() {}

std::uint8_t Win32ComPort::ReadChar() {
    RequireOpen("read from");
    std::uint8_t byte = 0;
    DWORD got = 0;
    if (!::ReadFile(Native(handle_), &byte, 1, &got, nullptr)) {
        ThrowSystemError("read from", ::GetLastError());
    }
    // ReadFile reports a timeout as success with 0 bytes, so this test is what tells a silent line
    // from a failed call.
    if (got == 0) {
        throw PortTimeout("No byte from " + ShownName() + " within " +
                          std::to_string(Timeouts().readConstant) + " ms");
    }
    return byte;
}

std::size_t Win32ComPort::InputCount() {
    RequireOpen("read from");
    DWORD errors = 0;
    COMSTAT status{};
    // Besides filling in the queue length, this call resets the driver's error flags; the flags it
    // returns are not looked at.
    if (!::ClearCommError(Native(handle_), &errors, &status)) {
        ThrowSystemError("read from", ::GetLastError());
    }
    return status.cbInQue;
}

void Win32ComPort::DiscardInput() {
    RequireOpen("read from");
    // Only the receive queue is emptied; bytes still waiting to be sent stay queued.
    if (!::PurgeComm(Native(handle_), PURGE_RXCLEAR)) {
        ThrowSystemError("read from", ::GetLastError());
    }
}

void Win32ComPort::ClearDTR() {
    SetDtrLine(false);
}

void Win32ComPort::SetDTR() {
    SetDtrLine(true);
}

void Win32ComPort::SetDtrLine(bool active) {
    const char* operation = active ? "raise DTR on" : "lower DTR on";
    RequireOpen(operation);
    // Windows refuses this call while DTR is under handshake control, so with dtrHandshake set it
    // ends in PortError.
    if (!::EscapeCommFunction(Native(handle_), active ? SETDTR : CLRDTR)) {
        ThrowSystemError(operation, ::GetLastError());
    }
}

// The code is passed in rather than fetched here, because the calls that build the text could
// overwrite the thread's last error.
void Win32ComPort::ThrowSystemError(const char* operation, unsigned long error) const {
    std::string reason = SystemErrorText(error);
    if (reason.empty()) {
        reason = "Windows error " + std::to_string(error);
    }
    throw PortError(FailureText(operation, reason));
}

// The port as the user names it: COM5 rather than \\.\COM5.
std::string Win32ComPort::ShownName() const {
    const std::string name = DeviceName();
    return PrintableText(
        name.starts_with(kWindowsDevicePrefix) ? name.substr(kWindowsDevicePrefix.size()) : name);
}

} // namespace marbek
