#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace marbek::cli {

// The start of a split send's boxes, all or nothing. Each box's download
// waits here (DownloadOptions::startGate) once the box confirmed its CRC
// (and its verify); the start command "J" goes out only when every box has
// come that far. A box whose send ends before (it failed, or was stopped)
// keeps every other box from starting, so the target never runs an image of
// which some EPROMs are new and some old.
class StartTogether {
  public:
    explicit StartTogether(std::size_t boxes) : ready_(boxes, false) {}

    // Box `box` is ready to start. Returns true once every box is; false as
    // soon as one ended without being ready or `stopped` says so (asked
    // every 50 ms).
    [[nodiscard]] bool Ready(std::size_t box, const std::function<bool()>& stopped);

    // Box `box`'s send has ended, ready or not.
    void Ended(std::size_t box);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> ready_;
    bool broken_ = false; // a box ended before it was ready
};

} // namespace marbek::cli
