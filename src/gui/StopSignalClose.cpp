#include "gui/StopSignalClose.h"

#include "gui/WaitableNotifier.h"
#include "os/StopSignals.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <stdexcept>

namespace marbek::gui {

namespace {

os::Waitable StopSignals() {
    const Result<os::Waitable> stop = os::InstallStopSignals();
    if (!stop) {
        throw std::runtime_error(stop.Why());
    }
    return *stop;
}

} // namespace

StopSignalClose::StopSignalClose(QWidget& window)
    : window_(window),
      notifier_(std::make_unique<WaitableNotifier>(StopSignals(), [this] { OnStopSignal(); })) {}

StopSignalClose::~StopSignalClose() = default;

void StopSignalClose::OnStopSignal() {
    // One stop is all it takes; the stop stays signalled, so the notifier is
    // switched off rather than called again and again while a dialogue ends.
    notifier_->SetEnabled(false);
    // A modal dialog (the file chooser, an error box) would keep its own
    // event loop, and the program, running.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &window_) {
        modal->close();
    }
    window_.close();
}

} // namespace marbek::gui
