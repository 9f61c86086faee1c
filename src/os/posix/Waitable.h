#pragma once

#include "os/Waitable.h"

namespace marbek::os {

// On POSIX a Waitable is a file descriptor that becomes readable when it is
// signalled: poll it, or hand it to a QSocketNotifier.
struct Waitable::Native {
    [[nodiscard]] static Waitable FromFd(int fd) noexcept { return Waitable(fd); }
    [[nodiscard]] static int Fd(Waitable waitable) noexcept {
        return static_cast<int>(waitable.bits_);
    }
};

} // namespace marbek::os
