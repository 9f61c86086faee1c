#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace marbek {

// Receives the lines of the message memo, one call a line, in order.
using MemoSink = std::function<void(const std::string& line)>;

// Suppress values of LogLine.
inline constexpr std::uint16_t kLogToFile = 0;
inline constexpr std::uint16_t kMemoOnly = 0x00FF;

// Writes one line: to logFile (when given and suppress is 0) as the text and
// a line end, then always to the memo. A text holding a NUL reaches the file
// only up to it; the file line is never cut otherwise. The file is not opened,
// flushed or closed here, and a write error on it is not reported.
void LogLine(const MemoSink& memo, std::FILE* logFile, const std::string& text, std::uint16_t suppress);

// The output of one transfer: the memo and the log file of the send, or none.
struct TransferLog {
    MemoSink memo;
    std::FILE* file = nullptr;

    // A line for the memo and the log file.
    void Line(const std::string& text) const { LogLine(memo, file, text, kLogToFile); }
    // A line for the memo alone.
    void MemoLine(const std::string& text) const { LogLine(memo, file, text, kMemoOnly); }
};

} // namespace marbek
