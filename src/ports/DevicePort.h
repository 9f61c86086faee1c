#pragma once

#include "core/PrintableText.h"
#include "link/ComPort.h"

#include <string>
#include <string_view>
#include <utility>

namespace marbek {

// What every port to a device shares (the serial ports of each system and
// the network ports): the device it was made for, the line settings the
// next Open applies, the timeouts, and the texts of its failures.
class DevicePort : public ComPort {
  public:
    [[nodiscard]] std::string DeviceName() const override { return deviceName_; }

    // Stored, and applied by the next Open.
    void SetLine(const LineSettings& line) override { line_ = line; }
    // Stored; a port whose system keeps them applies them in its override.
    void SetTimeouts(const PortTimeouts& timeouts) override { timeouts_ = timeouts; }
    [[nodiscard]] PortTimeouts Timeouts() const override { return timeouts_; }

  protected:
    explicit DevicePort(std::string deviceName) : deviceName_(std::move(deviceName)) {}

    [[nodiscard]] const LineSettings& Line() const noexcept { return line_; }

    // The device as the lines name it: control characters escaped.
    [[nodiscard]] virtual std::string ShownName() const { return PrintableText(deviceName_); }

    // "Cannot OPERATION DEVICE: REASON", the text of every failure of the port.
    [[nodiscard]] std::string FailureText(std::string_view operation,
                                          std::string_view reason) const {
        return "Cannot " + std::string(operation) + " " + ShownName() + ": " + std::string(reason);
    }

    // Throws PortError "Cannot OPERATION DEVICE: the port is not open".
    void RequireOpen(std::string_view operation) const {
        if (!IsOpen()) {
            throw PortError(FailureText(operation, "the port is not open"));
        }
    }

  private:
    std::string deviceName_;
    LineSettings line_;
    PortTimeouts timeouts_;
};

} // namespace marbek
