#pragma once

#include "link/Clock.h"
#include "link/ComPort.h"
#include "link/Link.h"

#include <memory>
#include <string>
#include <vector>

namespace marbek::gui {

// Where the window's device dialogues talk to: the entries of the port list,
// the port of each dialogue and the clock of its waits.
//
// Threading: PortNames runs on the window's thread. MakePort runs on the
// worker thread of the dialogue, which then uses and destroys the port there.
// The clock is used on the worker thread only. Dialogues never overlap.
// One entry of the port list: the device the link opens, and what the
// system says it is ("FT232R USB UART"; empty when it says nothing).
struct PortEntry {
    std::string device;
    std::string description;
};

class PortFactory {
  public:
    virtual ~PortFactory() = default;

    // The port list's entries, in the order shown; the window selects the first.
    [[nodiscard]] virtual std::vector<std::string> PortNames() = 0;
    // The same entries with their descriptions; by default none.
    [[nodiscard]] virtual std::vector<PortEntry> PortEntries() {
        std::vector<PortEntry> entries;
        for (std::string& name : PortNames()) {
            entries.push_back({std::move(name), {}});
        }
        return entries;
    }

    // A closed port for one dialogue with the port box's choice; the dialogue
    // sets its device name and opens it. May throw: the dialogue then does
    // not run and the error box shows the exception's text.
    [[nodiscard]] virtual std::unique_ptr<ComPort> MakePort(const PortChoice& choice) = 0;

    // Whether a chosen device is worth keeping in the settings file for the
    // next run; by default every one is.
    [[nodiscard]] virtual bool Remembered(const std::string& /*device*/) { return true; }

    // The clock of the dialogues' waits and of the download time; lives as
    // long as the factory.
    [[nodiscard]] virtual Clock& DialogueClock() = 0;
};

} // namespace marbek::gui
