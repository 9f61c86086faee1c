#pragma once

#include "LogFile.h"

#include <cstdint>
#include <functional>
#include <string>

namespace marbek {

// Receives the lines of the message memo, one call a line, in order.
using MemoSink = std::function<void(const std::string& line)>;

// Suppress values of LogLine.
inline constexpr std::uint16_t kLogToFile = 0;
inline constexpr std::uint16_t kMemoOnly = 0x00FF;

// Writes one line: to logFile (when given and suppress is 0) first, so that
// the file never lags behind what the memo showed, then always to the memo.
// When that write finds the log file incomplete (LogFile::Write), the memo's
// next line says so; that happens once a file. The file is not opened or
// closed here.
void LogLine(const MemoSink& memo, LogFile* logFile, const std::string& text,
             std::uint16_t suppress);

// The output of one transfer: the memo and the log file of the send, or none.
struct TransferLog {
    MemoSink memo;
    LogFile* file = nullptr;

    // A line for the memo and the log file.
    void Line(const std::string& text) const { LogLine(memo, file, text, kLogToFile); }
    // A line for the memo alone.
    void MemoLine(const std::string& text) const { LogLine(memo, file, text, kMemoOnly); }
};

} // namespace marbek
