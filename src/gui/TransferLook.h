#pragma once

class QPlainTextEdit;
class QProgressBar;
class QString;

namespace marbek::gui {

// How the progress bar shows a transfer: lime while it runs and when it
// has succeeded, red, at the position it reached, when it has failed.
enum class BarLook { Running, Failed };

void SetBarLook(QProgressBar& bar, BarLook look);

// Appends one line of a device dialogue to the memo, its text unchanged; the
// line that says why the dialogue failed or that it was stopped is red.
void AppendDialogueLine(QPlainTextEdit& memo, const QString& line);

} // namespace marbek::gui
