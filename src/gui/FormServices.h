#pragma once

#include "gui/PortFactory.h"

#include <QtCore/QString>
#include <functional>
#include <memory>
#include <string>

class QFileDialog;
class QWidget;

namespace marbek::gui {

// What the main window needs from outside itself, so that a test can put a
// window of its own together: where the settings file is, how a file is
// chosen, how an error is shown, and where the device dialogues talk to.
struct FormServices {
    // The settings file, read at creation and written at close when it is
    // the window's own (app/SettingsFile.h). Empty: none in this run; the
    // window starts with the defaults and shows settingsNotKept in the memo.
    std::string settingsPath;
    std::string settingsNotKept;
    // Shows the window's file dialog (OpenHexFile, its filter already set)
    // and returns the chosen path, or an empty text when cancelled.
    std::function<QString(QFileDialog& dialog)> chooseFile;
    // The application's error box: shows one message. The message may be
    // empty (an exception that carried no text).
    std::function<void(QWidget* window, const QString& message)> showError;
    // Ports and clock of the device dialogues; shared with whoever made it
    // (a test reads the simulated box after a dialogue).
    std::shared_ptr<PortFactory> ports;
};

// The real program's services: the settings file beside the executable (see
// SettingsPlaceFor), the file dialog run modally, a critical message box,
// and the machine's serial ports, with the simulated box first in the port
// list when `simulator` is set.
[[nodiscard]] FormServices DefaultFormServices(bool simulator);

// The application's error box: a critical message box titled "MARBEK" over
// window (nullptr: no parent).
void ShowErrorBox(QWidget* window, const QString& message);

} // namespace marbek::gui
