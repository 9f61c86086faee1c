#pragma once

#include "DialogueResult.h"
#include "Link.h"
#include "TransferLog.h"
#include "core/Memory.h"

namespace marbek {

// Tells the box which SRAM half is active: opens the port, sends "I" and
// record.SwitchHalf (when not 0; logs "EMU-SRAM 0..64KB aktiv" or
// "EMU-SRAM 64KB..128KB aktiv"), then, when record.MirReset is 1, "R" and
// MirResetTime as 4 hex digits (a negative time as its 64-bit two's
// complement), logging the reset line. The first failing step logs its
// ResultLine. Closes the port and logs " Switch ok" when that succeeds.
// The record is only read.
[[nodiscard]] DialogueResult RunHalfSwitch(Link& link, const TransferLog& log,
                                           const sMemory& record);

} // namespace marbek
