#pragma once

#include "DialogueResult.h"
#include "Link.h"
#include "TransferLog.h"

namespace marbek {

// The connection test: opens the port, sends "D", shows the firmware
// information of query "2" and the status of query "U", then
// "Test ok, Interface ok!". The first failing step writes its ResultLine and
// ends the test. The port is closed at the end on every path; a failing close
// is not shown. Lines go to the memo only.
[[nodiscard]] DialogueResult TestConnection(Link& link, const MemoSink& memo);

// The DTR pulse that resets the box: opens the port, drives DTR inactive for
// 50 ms, then active, and closes the port. Shows only a failure to open (or
// a failure of the port itself). Without a port object it returns at once
// with step = STATUS_NO_PORT and shows nothing.
[[nodiscard]] DialogueResult ResetEmulator(Link& link, const MemoSink& memo);

} // namespace marbek
