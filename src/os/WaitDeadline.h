#pragma once

#include <algorithm>
#include <chrono>

namespace marbek::os {

// The end of a wait that events may interrupt without ending it: each new
// wait for the same end asks for what is left, so that the wait as a whole
// keeps its length however often it is woken early.
class WaitDeadline {
  public:
    // timeoutMs < 0: a wait without end.
    explicit WaitDeadline(int timeoutMs)
        : endless_(timeoutMs < 0),
          end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    // Milliseconds left, rounded up so that a wait never ends early: -1 for
    // a wait without end, 0 once the end has passed.
    [[nodiscard]] int MsLeft() const {
        if (endless_) {
            return -1;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

  private:
    bool endless_;
    std::chrono::steady_clock::time_point end_;
};

} // namespace marbek::os
