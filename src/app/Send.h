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
};

// Today's date and time as shown in the "Date emulation: " line.
using DateTimeText = std::function<std::string()>;

// The system's short date and long time: strftime's "%x %X" in the current locale.
[[nodiscard]] std::string LocalDateTimeText();

// The send command for a selector entry. For an image entry: opens the
// entry's log file (mode "w", working directory) when logging is ticked,
// logs "Date emulation: ", "Filename: ", runs DownloadImage, then
// "ORBA Download Time: <ms>ms" and "End Data transfer". For a switch entry:
// sets SwitchHalf, logs the date line, runs RunHalfSwitch and clears
// SwitchHalf again. Any other entry does nothing and gives no result.
// The log file is closed and SwitchHalf cleared on every path, exceptions
// included. A log file that does not open costs no line of the send; the
// memo says so once.
[[nodiscard]] std::optional<DialogueResult> RunSend(int entry, ImageSet& images, const SendControls& controls,
                                                    Link& link, const MemoSink& memo,
                                                    const ProgressSink& progress,
                                                    const DateTimeText& dateTime = LocalDateTimeText);

} // namespace marbek
