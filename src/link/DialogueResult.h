#pragma once

#include "Status.h"

namespace marbek {

// How a device dialogue ended. The window shows nothing of it (the lines
// tell); the command line turns it into its exit status.
struct DialogueResult {
    Status step = STATUS_OK;  // status of the step that failed, STATUS_OK when none failed by status
    Status close = STATUS_OK; // status of the closing ClosePort
    bool completed = false;   // every step ran and succeeded

    [[nodiscard]] bool Succeeded() const noexcept { return completed && close == STATUS_OK; }
};

} // namespace marbek
