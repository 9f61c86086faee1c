#pragma once

#include "os/Waitable.h"

#include <windows.h>

namespace marbek::os {

// On Windows a Waitable is an event handle that is set when it is
// signalled: wait for it, or hand it to a QWinEventNotifier.
struct Waitable::Native {
    [[nodiscard]] static Waitable FromHandle(HANDLE handle) noexcept {
        return Waitable(reinterpret_cast<std::intptr_t>(handle));
    }
    [[nodiscard]] static HANDLE Handle(Waitable waitable) noexcept {
        return reinterpret_cast<HANDLE>(waitable.bits_);
    }
};

} // namespace marbek::os
