/*
 * Passes one line to the log file and the memo, holding back a file fault until the line itself is
 * shown.
 */
#include "TransferLog.h"

namespace marbek {

void LogLine(const MemoSink& memo, LogFile* logFile, const std::string& text,
             std::uint16_t suppress) {
    std::optional<std::string> fault;
    if (suppress == kLogToFile && logFile != nullptr) {
        fault = logFile->Write(text);
    }
    if (memo) {
        memo(text);
        if (fault) {
            memo(*fault);
        }
    }
}

} // namespace marbek
