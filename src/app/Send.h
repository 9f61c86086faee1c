#pragma once

#include "ImageSet.h"
#include "link/DialogueResult.h"
#include "link/DownloadImage.h"
#include "link/Link.h"
#include "link/TransferLog.h"

#include <functional>
#include <optional>
#include <string>

namespace marbek {

// The option controls a send reads, taken once when it starts.
struct SendControls {
    DownloadOptions download; // "Target Reset", its time, "ORBA Verify"
    bool logging = false;     // "Logfile" ticked
    std::string logFileName;  // the log file's name; empty: the entry's (LogFileNameForEntry)
};

// Today's date and time as shown in the "Date emulation: " line.
using DateTimeText = std::function<std::string()>;

// The system's short date and long time: strftime's "%x %X" in the current locale.
[[nodiscard]] std::string LocalDateTimeText();

// How a send ended: the dialogue's result, and whether the log file asked
// for holds the whole transfer.
struct SendResult : DialogueResult {
    // The memo line that said the log file is missing or incomplete
    // ("Logfile <name> not written: <reason>" or "Logfile <name> incomplete:
    // <reason>"); empty when it is complete or no log was asked for.
    std::string logFault;

    [[nodiscard]] bool LogComplete() const noexcept { return logFault.empty(); }
};

// The send command for a selector entry. For an image entry: opens the
// entry's log file (emptied, in the working directory) when logging is
// ticked, logs "Date emulation: ", "Filename: ", runs DownloadImage, then
// "ORBA Download Time: <ms>ms" and "End Data transfer". For a switch entry:
// sets SwitchHalf, logs the date line, runs RunHalfSwitch and clears
// SwitchHalf again. Any other entry does nothing and gives no result.
// The log file is closed and SwitchHalf cleared on every path, exceptions
// included. Each log line is in the file before the memo shows it.
// A log file that is refused (os::OpenOutputFile: a link, a FIFO, a device,
// a directory) or does not open costs no line of the send; the memo says so
// once, first. A write to it that fails is said once, in the memo line after
// the line that was not written, and ends the file's lines.
[[nodiscard]] std::optional<SendResult> RunSend(int entry, ImageSet& images,
                                                const SendControls& controls, Link& link,
                                                const MemoSink& memo, const ProgressSink& progress,
                                                const DateTimeText& dateTime = LocalDateTimeText);

} // namespace marbek
