#pragma once

#include <QtCore/QString>

namespace marbek::gui {

class TForm1;

// Shows the window, lets it become active (which fills the dump), opens a
// file through the window's file chooser as "Open File" does, and saves what
// the window shows as a PNG file at outPath. Returns 0 when the file was
// written, 1 otherwise. Works under the offscreen platform.
[[nodiscard]] int SaveScreenshot(TForm1& form, const QString& outPath);

} // namespace marbek::gui
