#pragma once

#include "DialogueResult.h"
#include "Link.h"
#include "Progress.h"
#include "TransferLog.h"
#include "core/Memory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace marbek {

// A reset time field whose text holds no number: nothing is sent for it;
// the reset step writes the conversion's error line, which quotes the text.
struct UnreadResetTime {
    std::string text;
};

// The reset time a download sends, in ms, or the text of a field that held
// no number.
using ResetTimeField = std::variant<std::int32_t, UnreadResetTime>;

// The option controls a download reads, taken when the send starts.
struct DownloadOptions {
    bool reset = false;                             // "Target Reset" ticked
    ResetTimeField resetTime = kDefaultResetTimeMs; // the reset time field
    bool verify = false;                            // "ORBA Verify" ticked
};

// Most data bytes in one frame.
inline constexpr std::size_t kFrameBytes = 128;

// Loads one image into the box and starts emulation:
//   D; 1 (firmware information), Q (crystal), U (status) shown;
//   #start, M image number, E EPROM type (type line and size warning),
//   R reset time (when ticked), S byte count, W;
//   frames of up to 128 bytes ("80" + 256 hex digits), each acknowledged;
//   &CRC-16 of the bytes sent; V (when ticked, up to ~6 s); J start.
// The frames carry buffer bytes StartAddress .. StartAddress + ByteCount - 1.
// A record whose span leaves the buffer is refused before the port opens
// (STATUS_WRONG_MEMORY_AREA), and so is an image number of 0 after "#".
// The first failing step logs its ResultLine (a reset time that is not a
// number logs the conversion's text, a failure of the port its own text) and
// ends the sequence. Every run ends by closing the port and, when that
// succeeds, "CRC16: XXXX ok" with the CRC as far as it got.
// The record and the buffer are only read.
[[nodiscard]] DialogueResult DownloadImage(Link& link, const TransferLog& log,
                                           const sMemory& record, ConstImageSpan buffer,
                                           const DownloadOptions& options,
                                           const ProgressSink& progress);

} // namespace marbek
