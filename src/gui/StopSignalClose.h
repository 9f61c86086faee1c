#pragma once

#include <QtCore/QObject>

class QSocketNotifier;
class QWidget;

namespace marbek::gui {

// Closes a window as its close button does when SIGTERM, SIGHUP or SIGINT
// arrives (a session that ends, a terminal that hangs up, Ctrl-C), so that
// its settings are written: a dialog open over it is closed first, and the
// window's own close stops a running device dialogue and waits for it to end. A second
// stop signal before the program has ended ends it at once, without its
// settings (os/StopSignals.h).
class StopSignalClose final : public QObject {
    Q_OBJECT

  public:
    // Installs the stop signal handlers (os::InstallStopSignals: once per
    // process; throws std::runtime_error when they cannot be set up) and
    // watches their pipe from this thread's event loop. The handlers stay
    // for the life of the process.
    explicit StopSignalClose(QWidget& window);

  private:
    void OnStopSignal();

    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace marbek::gui
