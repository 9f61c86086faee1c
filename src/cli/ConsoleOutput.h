#pragma once

#include "link/DownloadImage.h"
#include "link/TransferLog.h"

namespace marbek::cli {

// Memo lines to stdout, one a line, flushed so that they keep pace with the box.
[[nodiscard]] MemoSink StdoutMemo();

// The frame progress as a percentage on stderr, when stderr is a terminal;
// nothing otherwise, so that redirected output stays clean.
[[nodiscard]] ProgressSink TerminalProgress();

} // namespace marbek::cli
