#include "ports/QtComPort.h"

#include "link/PortWaits.h"
#include "os/SerialLatency.h"

#include <QtSerialPort/QSerialPort>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

#if defined(__unix__) || defined(__APPLE__)
#include <poll.h>
#endif

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

// Qt takes waits as int milliseconds; a wait past INT_MAX (24 days) is a wait
// without end to any user.
int WaitMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

std::string Local8Bit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::string FailureText(const char* operation, const std::string& device,
                        const std::string& reason) {
    return std::string("Cannot ") + operation + " " + device + ": " + reason;
}

QSerialPort::DataBits ToQt(int dataBits) {
    switch (dataBits) {
    case 5:
        return QSerialPort::Data5;
    case 6:
        return QSerialPort::Data6;
    case 7:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::Parity ToQt(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits ToQt(StopBits stopBits) {
    return stopBits == StopBits::Two ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

// Empty when the device can be set up this way, else the reason it cannot.
std::string UnsupportedSetting(const LineSettings& line) {
    if (line.dataBits < 5 || line.dataBits > 8) {
        return std::to_string(line.dataBits) + " data bits are not supported";
    }
    if (line.baudRate == 0 || line.baudRate > static_cast<std::uint32_t>(INT32_MAX)) {
        return "the baud rate " + std::to_string(line.baudRate) + " is not supported";
    }
    // Qt offers one handshake at a time and none over DTR/DSR; ignoring the
    // request would leave a line open that the caller asked to control.
    if (line.dtrHandshake) {
        return "DTR handshaking is not supported";
    }
    if (line.rtsHandshake && line.xonXoff) {
        return "RTS and XON/XOFF handshaking together are not supported";
    }
    return {};
}

QSerialPort::FlowControl FlowOf(const LineSettings& line) {
    if (line.rtsHandshake) {
        return QSerialPort::HardwareControl;
    }
    if (line.xonXoff) {
        return QSerialPort::SoftwareControl;
    }
    return QSerialPort::NoFlowControl;
}

} // namespace

QtComPort::QtComPort() = default;

QtComPort::~QtComPort() {
    Close();
}

void QtComPort::SetDeviceName(const std::string& name) {
    if (port_) {
        throw PortError("Cannot change the device to " + name + " while " + deviceName_ +
                        " is open");
    }
    deviceName_ = name;
}

std::string QtComPort::DeviceName() const {
    return deviceName_;
}

void QtComPort::SetLine(const LineSettings& line) {
    line_ = line;
}

void QtComPort::SetTimeouts(const PortTimeouts& timeouts) {
    timeouts_ = timeouts;
}

PortTimeouts QtComPort::Timeouts() const {
    return timeouts_;
}

void QtComPort::Open() {
    if (port_) {
        return;
    }
    if (const std::string reason = UnsupportedSetting(line_); !reason.empty()) {
        throw PortError(FailureText("open", deviceName_, reason));
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(
        QString::fromLocal8Bit(deviceName_.data(), static_cast<qsizetype>(deviceName_.size())));
    // Before open these only record the values; open applies them all at once.
    const bool recorded =
        port->setBaudRate(static_cast<qint32>(line_.baudRate)) &&
        port->setDataBits(ToQt(line_.dataBits)) && port->setParity(ToQt(line_.parity)) &&
        port->setStopBits(ToQt(line_.stopBits)) && port->setFlowControl(FlowOf(line_));
    if (!recorded || !port->open(QIODevice::ReadWrite)) {
        throw PortError(FailureText("open", deviceName_, Local8Bit(port->errorString())));
    }
    // Qt flushes on open already; the contract is ours, so it is not left to
    // that detail of one Qt version.
    if (!port->clear(QSerialPort::AllDirections)) {
        const std::string reason = Local8Bit(port->errorString());
        port->close();
        throw PortError(FailureText("open", deviceName_, reason));
    }
#if defined(__linux__)
    // A USB adapter would otherwise hold each ACK for its latency timer.
    savedSerialFlags_ = os::EnableLowLatency(static_cast<int>(port->handle()));
#endif
    port_ = std::move(port);
}

void QtComPort::Close() {
    if (!port_) {
        return;
    }
#if defined(__linux__)
    if (savedSerialFlags_) {
        os::RestoreSerialFlags(static_cast<int>(port_->handle()), *savedSerialFlags_);
        savedSerialFlags_.reset();
    }
#endif
    port_->close();
    port_.reset();
}

bool QtComPort::IsOpen() const {
    return port_ != nullptr;
}

void QtComPort::WriteChar(char c) {
    Write(&c, 1);
}

void QtComPort::WriteString(std::string_view text) {
    Write(text.data(), text.size());
}

void QtComPort::Write(const char* data, std::size_t count) {
    RequireOpen("write to");
    if (count == 0) {
        // waitForBytesWritten reports false when nothing is pending.
        return;
    }
    port_->clearError();
    const std::uint64_t allowedMs = WriteAllowanceMs(timeouts_, count);
    const Clock::time_point deadline = DeadlineAfter(allowedMs);
    if (port_->write(data, static_cast<qint64>(count)) != static_cast<qint64>(count)) {
        throw PortError(ErrorText("write to"));
    }
    // Hands the bytes to the driver now, without a poll first: after each
    // frame the box waits for nothing else, and the poll is a wake-up more.
    port_->flush();
    // One wait may hand over only part of the bytes when the driver's buffer
    // is nearly full, so keep going until Qt holds nothing or time is up.
    while (port_->bytesToWrite() > 0) {
        if (port_->waitForBytesWritten(WaitMs(deadline))) {
            continue;
        }
        ThrowOnDeviceFailure("write to");
        if (Clock::now() >= deadline) {
            throw PortError(FailureText("write to", deviceName_,
                                        std::to_string(count) + " bytes not taken within " +
                                            std::to_string(allowedMs) + " ms"));
        }
    }
}

void QtComPort::WaitForReadCompletion() {}

std::uint8_t QtComPort::ReadChar() {
    RequireOpen("read from");
    port_->clearError();
    const std::uint32_t waitMs = timeouts_.readConstant;
    const Clock::time_point deadline = DeadlineAfter(waitMs);
    for (;;) {
        char c = 0;
        if (port_->bytesAvailable() > 0 && port_->getChar(&c)) {
            return static_cast<std::uint8_t>(c);
        }
        // waitForReadyRead may return before its time without a byte (a
        // wake-up for the write side, say), so wait again for what is left.
        if (port_->waitForReadyRead(WaitMs(deadline))) {
            continue;
        }
        ThrowOnDeviceFailure("read from");
        if (Clock::now() >= deadline) {
            throw PortTimeout("No byte from " + deviceName_ + " within " + std::to_string(waitMs) +
                              " ms");
        }
    }
}

std::size_t QtComPort::InputCount() {
    RequireOpen("read from");
    port_->clearError();
    // A zero wait moves what the system holds into Qt's buffer without
    // blocking; false with a timeout only means nothing new arrived.
    if (!port_->waitForReadyRead(0)) {
        ThrowOnDeviceFailure("read from");
    }
    return static_cast<std::size_t>(port_->bytesAvailable());
}

void QtComPort::DiscardInput() {
    RequireOpen("read from");
    port_->clearError();
    if (!port_->clear(QSerialPort::Input)) {
        ThrowOnDeviceFailure("read from");
    }
}

void QtComPort::ClearDTR() {
    SetDtrLine(false);
}

void QtComPort::SetDTR() {
    SetDtrLine(true);
}

void QtComPort::SetDtrLine(bool active) {
    const char* operation = active ? "raise DTR on" : "lower DTR on";
    RequireOpen(operation);
    port_->clearError();
    if (!port_->setDataTerminalReady(active)) {
        throw PortError(ErrorText(operation));
    }
}

void QtComPort::RequireOpen(const char* operation) const {
    if (!port_) {
        throw PortError(FailureText(operation, deviceName_, "the port is not open"));
    }
}

void QtComPort::ThrowOnDeviceFailure(const char* operation) {
    // Checked before Qt's error: on a hung-up device Qt reports a read error
    // whose text is whatever errno last held, which would mislead the user.
    if (DeviceGone()) {
        throw PortError(FailureText(operation, deviceName_, "the device is no longer there"));
    }
    const QSerialPort::SerialPortError error = port_->error();
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
        throw PortError(ErrorText(operation));
    }
}

bool QtComPort::DeviceGone() const {
#if defined(__unix__) || defined(__APPLE__)
    // A hung-up terminal (unplugged adapter, closed pseudo-terminal master)
    // reads as end of file, which Qt does not tell apart from a quiet line
    // in every version. poll reports the hang-up itself.
    pollfd fd{};
    fd.fd = static_cast<int>(port_->handle());
    fd.events = POLLIN;
    if (::poll(&fd, 1, 0) < 0) {
        return false;
    }
    return (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    // Elsewhere Qt reports a vanished device as ResourceError.
    return false;
#endif
}

std::string QtComPort::ErrorText(const char* operation) const {
    return FailureText(operation, deviceName_, Local8Bit(port_->errorString()));
}

} // namespace marbek
