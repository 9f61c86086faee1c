#pragma once

namespace marbek::gui {

class TForm1;

// Shows the window and runs the event loop until its first frame has been
// painted, then ends it. Lets a benchmark time the start of the program from
// outside (spawn to exit) without a display. Returns 0.
[[nodiscard]] int ShowUntilFirstFrame(TForm1& form);

} // namespace marbek::gui
