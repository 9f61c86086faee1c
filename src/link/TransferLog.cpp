#include "TransferLog.h"

namespace marbek {

void LogLine(const MemoSink& memo, std::FILE* logFile, const std::string& text, std::uint16_t suppress) {
    if (suppress == kLogToFile && logFile != nullptr) {
        std::fprintf(logFile, "%s\n", text.c_str());
    }
    if (memo) {
        memo(text);
    }
}

} // namespace marbek
