#include "SplitSendStart.h"

#include <algorithm>
#include <chrono>

namespace marbek::cli {

bool StartTogether::Ready(std::size_t box, const std::function<bool()>& stopped) {
    std::unique_lock lock(mutex_);
    ready_.at(box) = true;
    changed_.notify_all();
    for (;;) {
        if (broken_ || (stopped && stopped())) {
            return false;
        }
        if (std::all_of(ready_.begin(), ready_.end(), [](bool ready) { return ready; })) {
            return true;
        }
        // The stop request is a flag without a notice of its own: looked at
        // between waits.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void StartTogether::Ended(std::size_t box) {
    const std::lock_guard lock(mutex_);
    if (!ready_.at(box)) {
        broken_ = true;
        changed_.notify_all();
    }
}

} // namespace marbek::cli
