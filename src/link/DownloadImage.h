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
    // Asked once the box confirmed the CRC (and the verify), before "J":
    // returns when the start may go out (true) or must not (false: the
    // download ends as stopped, "Transfer cancelled", without "J"). Boxes
    // that hold parts of one image start together this way. Empty: "J"
    // follows at once.
    std::function<bool()> startGate{};
};

// Most data bytes in one frame.
inline constexpr std::size_t kFrameBytes = 128;

// Loads one image into the box and starts emulation:
//   D; 1 (firmware information), Q (crystal), U (status) shown;
//   #start, M image number, E EPROM type (type line and size warning),
//   R reset time (when ticked), S byte count, W;
//   frames of up to 128 bytes ("80" + 256 hex digits), each acknowledged;
//   &CRC-16 of the bytes sent; V (when ticked, up to ~6 s); the start gate
//   (when given); J start.
// The frames carry buffer bytes StartAddress .. StartAddress + ByteCount - 1.
// A record whose span leaves the buffer is refused before the port opens
// (STATUS_WRONG_MEMORY_AREA), and so is an image number of 0 after "#".
// The first failing step logs its ResultLine (a reset time that is not a
// number logs the conversion's text, a failure of the port its own text) and
// ends the sequence. A stop between frames closes the box's write with the
// frame of count 00, which the box refuses; a frame the box did not
// acknowledge (NAK, no answer in time, a stray byte) closes it with the same
// digits sent one at a time, up to the first NAK, since the box may have
// left the write already. Either way the next dialogue finds the box taking
// commands. Every run ends by closing the port and, when that
// succeeds, "CRC16: XXXX ok" with the CRC as far as it got.
// The record and the buffer are only read.
[[nodiscard]] DialogueResult DownloadImage(Link& link, const TransferLog& log,
                                           const sMemory& record, ConstImageSpan buffer,
                                           const DownloadOptions& options,
                                           const ProgressSink& progress);

} // namespace marbek
