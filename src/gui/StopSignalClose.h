#pragma once

#include <QtCore/QObject>
#include <memory>

class QWidget;

namespace marbek::gui {

class WaitableNotifier;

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
    // waits for them on this thread's event loop. The handlers stay for the
    // life of the process.
    explicit StopSignalClose(QWidget& window);
    ~StopSignalClose() override;

  private:
    void OnStopSignal();

    QWidget& window_;
    std::unique_ptr<WaitableNotifier> notifier_;
};

} // namespace marbek::gui
