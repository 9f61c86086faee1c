#pragma once

class QWidget;

namespace marbek::gui {

// Closes the window as its close button does when the desktop session ends
// (log-off, shutdown: the session manager's request to save), so that its
// settings are written and no transfer is cut off midway: a running
// dialogue is stopped and its end awaited, at most kSessionEndWaitMs, since
// the system ends the program soon after.
void CloseOnSessionEnd(QWidget& window);

inline constexpr int kSessionEndWaitMs = 5000;

} // namespace marbek::gui
