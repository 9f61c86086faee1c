/*
 * Puts one simulated box in front of an inner port factory, and both lists start with its entry. A
 * choice is matched by its exact text, not its index, so typing the name works too.
 */
#include "gui/SimulatorPortFactory.h"

#include "sim/InMemoryPort.h"

namespace marbek::gui {

SimulatorPortFactory::SimulatorPortFactory(std::unique_ptr<PortFactory> inner,
                                           sim::BoxOptions options)
    : inner_(std::move(inner)), box_(std::move(options)) {}

std::vector<std::string> SimulatorPortFactory::PortNames() {
    std::vector<std::string> names{kSimulatorPortName};
    for (std::string& name : inner_->PortNames()) {
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<PortEntry> SimulatorPortFactory::PortEntries() {
    std::vector<PortEntry> entries{{kSimulatorPortName, {}}};
    // Asks for the inner entries, not its names, so that their descriptions are kept.
    for (PortEntry& entry : inner_->PortEntries()) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::unique_ptr<ComPort> SimulatorPortFactory::MakePort(const PortChoice& choice) {
    if (choice.text == kSimulatorPortName) {
        return std::make_unique<sim::InMemoryPort>(box_, inner_->DialogueClock());
    }
    return inner_->MakePort(choice);
}

} // namespace marbek::gui
