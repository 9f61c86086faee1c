#include "gui/StopSignalClose.h"

#include "os/StopSignals.h"

#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace marbek::gui {

StopSignalClose::StopSignalClose(QWidget& window)
    : window_(window),
      notifier_(new QSocketNotifier(os::InstallStopSignals(), QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignalClose::OnStopSignal);
}

void StopSignalClose::OnStopSignal() {
    // One stop is all it takes; the pipe stays readable, so the notifier is
    // switched off rather than called again and again while a dialogue ends.
    notifier_->setEnabled(false);
    // A modal dialog (the file chooser, an error box) would keep its own
    // event loop, and the program, running.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &window_) {
        modal->close();
    }
    window_.close();
}

} // namespace marbek::gui
