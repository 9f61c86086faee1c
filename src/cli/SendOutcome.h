#pragma once

#include "app/Send.h"

#include <optional>

namespace marbek::cli {

// How one send or switch ended, for the exit status and for `send --watch`.
enum class SendOutcome {
    Failed,        // nothing was sent, or a step of the dialogue failed
    Sent,          // every step succeeded; the log file, when asked for, is complete
    LogIncomplete, // every step succeeded, but the log file asked for was not
                   // written or is incomplete: the record the user wanted is missing
};

// The outcome of a RunSend (no result: the entry had nothing to send). When
// the log file asked for is missing or incomplete, says so on stderr as well
// as the memo did: "marbek-cli: Logfile <name> incomplete: <reason>".
[[nodiscard]] SendOutcome ReportSend(const std::optional<SendResult>& result);

} // namespace marbek::cli
