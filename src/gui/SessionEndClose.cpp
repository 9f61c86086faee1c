#include "gui/SessionEndClose.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QSessionManager>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace marbek::gui {

void CloseOnSessionEnd(QWidget& window) {
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window, [&window] {
        // A modal dialog would keep its own event loop running.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr && modal != &window) {
            modal->close();
        }
        window.close();
        // With a dialogue running the window closes once it has ended; the
        // request must not return before, or the settings are never written.
        QElapsedTimer waited;
        waited.start();
        while (window.isVisible() && waited.elapsed() < kSessionEndWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    });
}

} // namespace marbek::gui
