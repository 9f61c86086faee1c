#pragma once

#include "gui/PortFactory.h"

namespace marbek::gui {

// The machine's serial ports (ListSerialPorts), a port for every dialogue
// (a network port for a typed rfc2217:// or socket:// text, the system's
// serial port for anything else) and the system clock.
class SerialPortFactory final : public PortFactory {
  public:
    [[nodiscard]] std::vector<std::string> PortNames() override;
    [[nodiscard]] std::vector<PortEntry> PortEntries() override;
    [[nodiscard]] std::unique_ptr<ComPort> MakePort(const PortChoice& choice) override;
    [[nodiscard]] Clock& DialogueClock() override { return clock_; }

  private:
    SystemClock clock_;
};

} // namespace marbek::gui
