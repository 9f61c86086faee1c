#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <utility>

namespace marbek {

// Where the frames of a download have got to.
struct FrameProgress {
    int percent = 0;         // sent * 100 / total, truncated (the progress bar's position)
    std::uint32_t sent = 0;  // image bytes put into frames so far
    std::uint32_t total = 0; // the byte count of the download
};

// Receives the progress of the frames. Made from a callable that takes the
// percentage alone (a progress bar) or the whole FrameProgress (a progress
// line that shows bytes and rate). Empty: nobody is told.
class ProgressSink {
  public:
    ProgressSink() = default;

    template <typename F>
    requires std::invocable<F&, const FrameProgress&> ProgressSink(F sink)
        : sink_(std::move(sink)) {} // NOLINT: converts like std::function

    template <typename F>
    requires(std::invocable<F&, int> && !std::invocable<F&, const FrameProgress&>)
        ProgressSink(F sink) // NOLINT: converts like std::function
        : sink_([percentSink = std::move(sink)](const FrameProgress& progress) mutable {
              percentSink(progress.percent);
          }) {}

    explicit operator bool() const noexcept { return static_cast<bool>(sink_); }
    void operator()(const FrameProgress& progress) const { sink_(progress); }

  private:
    std::function<void(const FrameProgress&)> sink_;
};

} // namespace marbek
