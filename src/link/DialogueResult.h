#pragma once

#include "Status.h"

#include <string>

namespace marbek {

// How a device dialogue ended. The window shows nothing of it (the lines
// tell); the command line turns it into its exit status and its last line.
struct DialogueResult {
    Status step = STATUS_OK; // status of the step that failed, STATUS_OK when none failed by status
    Status close = STATUS_OK; // status of the closing ClosePort
    bool completed = false;   // every step ran and succeeded
    std::string failedStep;   // what the failed step did: "frame 3", "command 'E'"
    std::string portError;    // the port's own text when the port failed (opening included)
    bool cancelled = false;   // stopped on request ("Transfer cancelled") before it completed

    [[nodiscard]] bool Succeeded() const noexcept { return completed && close == STATUS_OK; }
};

// Why a dialogue that did not succeed failed, as one phrase for a user:
// "frame 3 was not acknowledged (NAK)", "cannot open /dev/ttyUSB0: ...".
// Empty for a dialogue that succeeded.
[[nodiscard]] std::string FailureText(const DialogueResult& result);

} // namespace marbek
