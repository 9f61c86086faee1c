#pragma once

#include "os/Waitable.h"

#include <functional>
#include <memory>

namespace marbek::gui {

// Runs a function on this thread's event loop whenever a Waitable of src/os
// is found signalled (a stop signal arrived, a watched folder changed). It
// is what the system gives to wait on: a socket notifier on POSIX
// (gui/posix/WaitableNotifier.cpp), an event notifier on Windows. A
// Waitable stays signalled until its piece takes the news in, so a caller
// that does not take it in switches the notifier off.
class WaitableNotifier {
  public:
    WaitableNotifier(os::Waitable waitable, std::function<void()> onSignalled);
    ~WaitableNotifier();
    WaitableNotifier(const WaitableNotifier&) = delete;
    WaitableNotifier& operator=(const WaitableNotifier&) = delete;

    void SetEnabled(bool enabled);

  private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace marbek::gui
