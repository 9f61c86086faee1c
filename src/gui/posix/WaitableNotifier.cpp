/*
 * Runs a callback from Qt's event loop when a waitable's descriptor becomes readable.
 */
#include "gui/WaitableNotifier.h"

#include "os/posix/Waitable.h"

#include <QtCore/QSocketNotifier>
#include <utility>

namespace marbek::gui {

// A readable descriptor: the stop signals' pipe, an inotify instance.
struct WaitableNotifier::Native {
    explicit Native(int fd) : notifier(fd, QSocketNotifier::Read) {}

    QSocketNotifier notifier;
};

WaitableNotifier::WaitableNotifier(os::Waitable waitable, std::function<void()> onSignalled)
    : native_(std::make_unique<Native>(os::Waitable::Native::Fd(waitable))) {
    // The signal repeats as long as the descriptor stays readable, so the callback has to consume
    // what is there or disable the notifier.
    QObject::connect(&native_->notifier, &QSocketNotifier::activated, &native_->notifier,
                     [run = std::move(onSignalled)] { run(); });
}

// Defined here because unique_ptr needs the complete Native to delete it.
WaitableNotifier::~WaitableNotifier() = default;

void WaitableNotifier::SetEnabled(bool enabled) {
    native_->notifier.setEnabled(enabled);
}

} // namespace marbek::gui
