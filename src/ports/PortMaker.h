#pragma once

#include "link/Clock.h"
#include "link/ComPort.h"
#include "ports/PortAddress.h"
#include "ports/net/Rfc2217Port.h"
#include "sim/BoxEngine.h"
#include "sim/BoxOptions.h"

#include <memory>
#include <optional>

namespace marbek {

// Makes the closed port that a PortAddress names, for both front ends: the
// system's serial port (MakeSerialPort), a network port (MakeNetworkPort),
// or a port to the simulated box. The port has its device from the start;
// the link only sets its line and timeouts and opens it.
//
// The simulated box is there only when the maker is made with its options
// (`--simulator`); it lives as long as the maker and keeps its state (SRAM,
// active half, emulation) from one port to the next, so that a window's
// dialogues all talk to one box.
//
// Threading: MakePort and the ports it makes run on one thread at a time;
// the clock and the box are the ports' for as long as they are in use.
class PortMaker {
  public:
    // clock: the simulated box's time (borrowed, must outlive the maker and
    // its ports). warn: where a network port's warnings go.
    explicit PortMaker(Clock& clock, PortWarningSink warn = {},
                       std::optional<sim::BoxOptions> simulator = std::nullopt);

    // Throws PortError ("Cannot open ORBA simulator: ...") for the simulated
    // box when this maker has none.
    [[nodiscard]] std::unique_ptr<ComPort> MakePort(const PortAddress& address);

    // The simulated box, nullptr when the maker has none. Read it only while
    // no port to it is in use.
    [[nodiscard]] const sim::BoxEngine* Box() const noexcept { return box_.get(); }

  private:
    Clock& clock_;
    PortWarningSink warn_;
    std::unique_ptr<sim::BoxEngine> box_;
};

} // namespace marbek
