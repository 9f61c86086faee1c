#pragma once

#include "link/DownloadImage.h"
#include "link/TransferLog.h"

#include <string>

namespace marbek::cli {

// Memo lines to stdout, one a line, flushed so that they keep pace with the
// box; none when quiet (a log file still gets them: the sink is only the
// memo). A progress line still open on the terminal is ended first.
[[nodiscard]] MemoSink StdoutMemo(bool quiet = false);

// The frame progress as one line on stderr, rewritten in place
// (ProgressLineText), when both stdout and stderr are a terminal and not
// quiet; nothing otherwise, so that redirected output stays clean.
[[nodiscard]] ProgressSink TerminalProgress(bool quiet = false);

// A line on stderr, after "marbek-cli: ", ending an open progress line first.
void PrintStatusLine(const std::string& text);

} // namespace marbek::cli
