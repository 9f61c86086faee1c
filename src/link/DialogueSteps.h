#pragma once

#include "ComPort.h"
#include "DialogueResult.h"
#include "Link.h"
#include "Primitives.h"
#include "Status.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace marbek {

// Runs the steps of a dialogue. A failure of the port itself (a write that
// does not complete, a vanished device, a missing DTR line) ends them with
// the one line that names it, kept in result.portError, so that the
// dialogue still reaches its closing step. `line` writes a line wherever the
// dialogue writes its lines.
template <typename LineFn, typename Steps>
void RunGuarded(const LineFn& line, DialogueResult& result, Steps&& steps) {
    try {
        steps();
    } catch (const PortError& e) {
        line(PortErrorLine(e.what()));
        result.portError = e.what();
    }
}

// The line a dialogue ends with when it was stopped on request.
inline constexpr const char* kTransferCancelled = "Transfer cancelled";

// True for the line that says why a dialogue failed or that it was stopped:
// a failure status or port error line, or "Transfer cancelled".
[[nodiscard]] inline bool IsFailureLine(std::string_view line) noexcept {
    return line.starts_with(kLinkErrorPrefix) || line.starts_with(kSystemErrorPrefix) ||
           line == kTransferCancelled;
}

// The step name of a command: "command 'E'".
[[nodiscard]] inline std::string CommandStep(char letter) {
    return std::string("command '") + letter + "'";
}

// The check after each step of a dialogue: a step that fails writes its
// status line, and the result keeps its status and what the step did. A
// stop request ends the dialogue after the step that is running: the line
// "Transfer cancelled", nothing more sent; the closing step runs as for a
// failure.
template <typename LineFn> class StepCheck {
  public:
    StepCheck(const LineFn& line, DialogueResult& result, const Link& link)
        : line_(line), result_(result), link_(link) {}

    // True when status is STATUS_OK and no stop was requested. step names
    // what was done ("frame 3").
    bool Ok(Status status, std::string_view step) {
        if (status != STATUS_OK) {
            line_(ResultLine(status));
            result_.step = status;
            result_.failedStep = step;
            return false;
        }
        return !Stopped();
    }

    // True, with the cancel line written once, when a stop was requested.
    bool Stopped() {
        if (link_.stopRequested && link_.stopRequested()) {
            Cancel();
        }
        return result_.cancelled;
    }

    // Ends the dialogue as stopped, the cancel line written once.
    void Cancel() {
        if (!result_.cancelled) {
            line_(kTransferCancelled);
            result_.cancelled = true;
        }
    }

    // Opens the port; a failure keeps the port's own text. An open that a
    // stop request ended (a network port's lookup or connect) is a stop,
    // not a failure of the port.
    bool Open(Link& link) {
        PortOpening opening = OpenPort(link);
        if (opening.status != STATUS_OK && Stopped()) {
            return false;
        }
        result_.portError = std::move(opening.whyNot);
        return Ok(opening.status, "opening the port");
    }

    // The command letter with its value in exactly `digits` hex digits.
    bool Param(Link& link, char letter, std::int64_t value, int digits) {
        return Ok(SendParamCommand(link, letter, value, digits), CommandStep(letter));
    }

    // The target reset: the box holds the target in reset for resetMs
    // milliseconds (four hex digits) when it starts the emulation.
    bool TargetReset(Link& link, std::int64_t resetMs) {
        if (!Param(link, 'R', resetMs, 4)) {
            return false;
        }
        line_("Target RESET aktiv, Resettime: " + std::to_string(resetMs) + " ms");
        return true;
    }

  private:
    const LineFn& line_;
    DialogueResult& result_;
    const Link& link_;
};

} // namespace marbek
