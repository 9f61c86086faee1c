/*
 * Drives the real window through one file opening and saves its picture.
 */
#include "gui/Screenshot.h"

#include "gui/EmuProgWinallg.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtGui/QPixmap>

namespace marbek::gui {

int SaveScreenshot(TForm1& form, const QString& outPath) {
    form.show();
    form.activateWindow();
    // After 2000 ms the picture is taken even if the window never became active.
    QDeadlineTimer deadline(2000);
    while (!form.isActiveWindow() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    form.FileOpenButtonClick();
    // Handles the events the opening left queued before the grab.
    QCoreApplication::processEvents();
    return form.grab().save(outPath, "PNG") ? 0 : 1;
}

} // namespace marbek::gui
