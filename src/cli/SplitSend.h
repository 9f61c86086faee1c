#pragma once

namespace marbek::cli {

struct SendArgs;

// `send --split N --port P0,P1[,P2,P3]`: loads the file once (its span
// checked against N EPROMs of --type), deals the image to N lanes (lane k
// holds bytes k, k + N, ...) and sends lane k to the box on port Pk, all at
// once, one thread and link each, through the same send as a single image.
// All or nothing: no box gets its start command "J" until every box has
// taken all its frames and confirmed its CRC (and its verify); then each
// does. Each box's lines go to stdout prefixed by its port ("P0: ...", none
// with --quiet); with --log each box writes its own log, the lane in its
// name (LaneLogFileName). When a box fails, the others are cancelled at
// their next step (never inside a frame) and none is started; stderr names
// the failure with its port and lane last, and says that no box was
// started. A stop signal cancels every box. A send that succeeded ends with
// one summary line ("sent 2 x 32768 bytes to P0, P1 in 6.4 s (CRC16 ...)").
// With --watch, every change is sent so to every box (RunWatchedSend).
// Returns the exit status: 0 when every box succeeded and wrote its log, 1
// when one failed or the load left nothing to send, 2 for a port list that
// does not name one port per box, 128 + the signal when one cancelled it.
[[nodiscard]] int RunSplitSend(const SendArgs& args);

} // namespace marbek::cli
