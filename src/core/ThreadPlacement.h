#pragma once

#include <thread>

namespace marbek {

// Asks the system to run thread on another processor than the one the
// caller runs on now. Linux starts a thread beside its starter and moves it
// only when it balances its processors, which on a busy virtual machine
// can keep a thread started for a few milliseconds' work waiting behind a
// starter that works on. A hint: nothing where the system has no such call
// or the caller may run on one processor only.
void KeepOffCallersProcessor(std::thread& thread) noexcept;

// The processors this process may run on (Linux: its affinity, which
// taskset and a container narrow; std::thread::hardware_concurrency counts
// the machine's); at least 1.
[[nodiscard]] unsigned UsableProcessors() noexcept;

} // namespace marbek
