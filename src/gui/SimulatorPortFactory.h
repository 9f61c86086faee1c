#pragma once

#include "gui/PortFactory.h"
#include "sim/BoxEngine.h"
#include "sim/BoxOptions.h"
#include "sim/InMemoryPort.h"

#include <memory>

namespace marbek::gui {

using sim::kSimulatorPortName;

// Adds the simulated box (`marbek --simulator`) to another factory's ports:
// the entry "ORBA simulator" comes first in the port list, so it is selected
// at start and after a refresh, and a dialogue with that text talks to one
// in-memory box (sim::InMemoryPort). The box lives as long as the factory and
// keeps its state (SRAM, active half, emulation) from one dialogue to the
// next. Every other choice goes to the inner factory, whose clock both share.
class SimulatorPortFactory final : public PortFactory {
  public:
    explicit SimulatorPortFactory(std::unique_ptr<PortFactory> inner, sim::BoxOptions options = {});

    [[nodiscard]] std::vector<std::string> PortNames() override;
    [[nodiscard]] std::vector<PortEntry> PortEntries() override;
    [[nodiscard]] std::unique_ptr<ComPort> MakePort(const PortChoice& choice) override;
    [[nodiscard]] Clock& DialogueClock() override { return inner_->DialogueClock(); }
    // The simulated box is there only in a run with --simulator: not kept.
    [[nodiscard]] bool Remembered(const std::string& device) override {
        return device != kSimulatorPortName && inner_->Remembered(device);
    }

    // The box. Read it only while no dialogue runs.
    [[nodiscard]] const sim::BoxEngine& Box() const noexcept { return box_; }

  private:
    std::unique_ptr<PortFactory> inner_;
    sim::BoxEngine box_;
};

} // namespace marbek::gui
