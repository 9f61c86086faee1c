#pragma once

#include <cstdint>

namespace marbek::os {

// What a piece of src/os hands out for a wait of the caller's own (an event
// loop, a poll over more things): it becomes signalled when that piece has
// news, a stop signal arrived or a watched folder changed. What it is
// depends on the system (a file descriptor that becomes readable on POSIX,
// an event handle on Windows), and only the system's side looks inside:
// os/posix/Waitable.h and os/win/Waitable.h give it its type there.
//
// It names the thing without owning it: the piece that handed it out does,
// and it stays valid while that piece lives. Cheap to copy.
class Waitable {
  public:
    // What it is on this system; defined by the system's side.
    struct Native;

  private:
    explicit Waitable(std::intptr_t bits) noexcept : bits_(bits) {}

    std::intptr_t bits_;
};

} // namespace marbek::os
