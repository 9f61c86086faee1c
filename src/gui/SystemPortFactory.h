#pragma once

#include "gui/PortFactory.h"
#include "ports/PortList.h"
#include "ports/PortMaker.h"
#include "sim/BoxEngine.h"
#include "sim/BoxOptions.h"
#include "sim/InMemoryPort.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marbek::gui {

using sim::kSimulatorPortName;

// The window's ports: the machine's serial port list (the system's own,
// ports/PortList.h), and for every dialogue the port that the port box's
// text names, made by the one factory both front ends share (PortMaker):
// a serial device, a network port, or the simulated box.
//
// With the simulated box (`marbek --simulator`), the entry "ORBA simulator"
// comes first in the list, so it is selected at start and after a refresh,
// and a dialogue with that text talks to one in-memory box, which lives as
// long as the factory and keeps its state (SRAM, active half, emulation)
// from one dialogue to the next.
struct SystemPortOptions {
    std::optional<sim::BoxOptions> simulator; // the simulated box's options, when offered
    // The serial ports to list; tests give their own.
    std::function<std::vector<SerialPortDetails>()> listPorts = ListSerialPortDetails;
    Clock* clock = nullptr; // the dialogues' clock (borrowed); nullptr: the system's
};

class SystemPortFactory final : public PortFactory {
  public:
    using Options = SystemPortOptions;

    explicit SystemPortFactory(Options options = {});

    [[nodiscard]] std::vector<std::string> PortNames() override;
    [[nodiscard]] std::vector<PortEntry> PortEntries() override;
    // No interface chosen (itemIndex below 0): a serial port made for the
    // text, which the link does not open. Throws PortError for a text that
    // names no port ("Cannot open rfc2217://x: not of the form ...") and
    // for the simulated box when it is not offered.
    [[nodiscard]] std::unique_ptr<ComPort> MakePort(const PortChoice& choice) override;
    // The simulated box is there only in a run with --simulator: not kept.
    [[nodiscard]] bool Remembered(const std::string& device) override {
        return device != kSimulatorPortName;
    }
    [[nodiscard]] Clock& DialogueClock() override { return clock_; }

    // The simulated box; throws std::logic_error when it is not offered.
    // Read it only while no dialogue runs.
    [[nodiscard]] const sim::BoxEngine& Box() const;

  private:
    std::function<std::vector<SerialPortDetails>()> listPorts_;
    SystemClock systemClock_;
    Clock& clock_;
    PortMaker maker_;
};

} // namespace marbek::gui
