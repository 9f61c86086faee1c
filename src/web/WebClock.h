#pragma once

#include "link/Clock.h"

#include <cstdint>

namespace marbek::web {

// The page's clock. A sleep hands the browser its turn (emscripten_sleep
// under ASYNCIFY: the C++ stack is put aside and resumed by a timer), so
// that the page repaints and takes clicks while a dialogue waits; the ticks
// are the page's high-resolution time.
class WebClock final : public Clock {
  public:
    void SleepMs(std::uint32_t ms) override;
    [[nodiscard]] std::uint32_t TickMs() override;
};

// Gives the browser its turn when the C++ code has held it for longer than
// a frame: a dialogue against the simulated box never waits, so without
// this the page would neither paint the progress nor see the Stop click
// until the send had ended. Cheap to call between every frame.
void YieldToPageWhenDue();

} // namespace marbek::web
