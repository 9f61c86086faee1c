/*
 * Runs a callback from Qt's event loop when a waitable's event object is signalled.
 */
#include "gui/WaitableNotifier.h"

#include "os/win/Waitable.h"

#include <QtCore/QWinEventNotifier>
#include <utility>

namespace marbek::gui {

// An event object: the stop event, a folder watch's pending read.
struct WaitableNotifier::Native {
    explicit Native(HANDLE event) : notifier(event) {}

    QWinEventNotifier notifier;
};

WaitableNotifier::WaitableNotifier(os::Waitable waitable, std::function<void()> onSignalled)
    : native_(std::make_unique<Native>(os::Waitable::Native::Handle(waitable))) {
    // The notifier is also the connection's context, so the stored callback is released together
    // with it.
    QObject::connect(&native_->notifier, &QWinEventNotifier::activated, &native_->notifier,
                     [run = std::move(onSignalled)] { run(); });
}

// Defined here, where Native is complete, as unique_ptr must be able to delete it.
WaitableNotifier::~WaitableNotifier() = default;

void WaitableNotifier::SetEnabled(bool enabled) {
    native_->notifier.setEnabled(enabled);
}

} // namespace marbek::gui
