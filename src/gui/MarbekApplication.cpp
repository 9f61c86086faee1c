/*
 * Wraps the delivery of events in a catch-all, so that an exception is shown over the active
 * window and the event then counts as not handled.
 */
#include "gui/MarbekApplication.h"

#include "gui/FormServices.h"
#include "gui/SystemText.h"

#include <exception>

namespace marbek::gui {

MarbekApplication::MarbekApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool MarbekApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(activeWindow(), FromSystemText(e.what()));
    } catch (...) {
        // Something not derived from std::exception carries no text to show.
        ShowErrorBox(activeWindow(), QString());
    }
    return false;
}

} // namespace marbek::gui
