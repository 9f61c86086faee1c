/*
 * Reduces a send's optional result to one outcome; the log fault is printed first, so a send that
 * also failed still reports it.
 */
#include "SendOutcome.h"

#include <iostream>

namespace marbek::cli {

SendOutcome ReportSend(const std::optional<SendResult>& result) {
    if (!result) {
        return SendOutcome::Failed;
    }
    if (!result->LogComplete()) {
        std::cerr << "marbek-cli: " << result->logFault << '\n';
    }
    if (!result->Succeeded()) {
        return SendOutcome::Failed;
    }
    return result->LogComplete() ? SendOutcome::Sent : SendOutcome::LogIncomplete;
}

} // namespace marbek::cli
