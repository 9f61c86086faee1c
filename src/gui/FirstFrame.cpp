#include "gui/FirstFrame.h"

#include "gui/EmuProgWinallg.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace marbek::gui {
namespace {

// Ends the event loop after the first paint of any widget. The quit is
// queued: the repaint that delivered this event paints every widget of the
// frame before the loop takes the next event.
class FirstPaintQuits : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

} // namespace

int ShowUntilFirstFrame(TForm1& form) {
    FirstPaintQuits probe;
    qApp->installEventFilter(&probe);
    form.show();
    (void)QApplication::exec();
    qApp->removeEventFilter(&probe);
    return 0;
}

} // namespace marbek::gui
