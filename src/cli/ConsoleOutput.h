#pragma once

#include "CommandOutput.h"
#include "link/DownloadImage.h"
#include "link/TransferLog.h"

#include <memory>
#include <string>

namespace marbek::cli {

// stdout as text: an item's line as it is (a split send's box: after its
// port and ": "), flushed so that the lines keep pace with the box; a
// progress line still open on the terminal is ended first.
[[nodiscard]] std::unique_ptr<CommandOutput> MakeTextOutput();

// Memo lines to the command's output (Out()), one item a line; none when
// quiet (a log file still gets them: the sink is only the memo).
[[nodiscard]] MemoSink StdoutMemo(bool quiet = false);

// The frame progress as one line on stderr, rewritten in place
// (ProgressLineText), when both stdout and stderr are a terminal and not
// quiet; nothing otherwise, so that redirected output stays clean.
[[nodiscard]] ProgressSink TerminalProgress(bool quiet = false);

// A line on stderr, after "marbek-cli: ", ending an open progress line
// first: the summary or what failed. Its words are the "message" of a
// failed result (CommandOutput::NoteLastLine).
void PrintStatusLine(const std::string& text);

// A warning on stderr ("marbek-cli: warning: ..."; a text that starts with
// "Warning" as it is), and as a "warning" item on JSON stdout, where the
// text output has no line for it.
void PrintWarningLine(const std::string& text);

} // namespace marbek::cli
