/*
 * Turns the change notifications of a watched file into a single Settled signal. The notifier
 * calls TakeEvents, which asks the watch whether the events concern the file and, if so, restarts
 * the timer; when that runs out, SettleTimeOver lets the rule decide whether to report, wait again
 * or stay silent. A failing watch ends this path with Lost.
 */
#include "gui/FileFollower.h"

#include "gui/SystemText.h"
#include "gui/WaitableNotifier.h"
#include "os/FileWatch.h"
#include "os/SettledChange.h"

#include <QtCore/QTimer>
#include <stdexcept>

namespace marbek::gui {

namespace {

// Turns a failed start into an exception, so that watch_ holds a watch before the rest of the
// constructor uses it.
std::unique_ptr<os::FileWatch> StartWatch(const std::string& path) {
    Result<os::FileWatch> watch = os::FileWatch::Start(path);
    if (!watch) {
        throw std::runtime_error(watch.Why());
    }
    return std::make_unique<os::FileWatch>(*std::move(watch));
}

} // namespace

FileFollower::FileFollower(const std::string& path, std::chrono::milliseconds settle,
                           QObject* parent)
    : QObject(parent), path_(path), watch_(StartWatch(path)),
      rule_(std::make_unique<os::SettleRule>(path)) {
    notifier_ = std::make_unique<WaitableNotifier>(watch_->Events(), [this] { TakeEvents(); });
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(settle);
    connect(settleTimer_, &QTimer::timeout, this, &FileFollower::SettleTimeOver);
}

FileFollower::~FileFollower() {
    notifier_.reset(); // before the watch it listens to is closed
}

void FileFollower::TakeEvents() {
    const Result<bool> concerns = watch_->TakeEvents();
    if (!concerns) {
        // Notifier and timer both stop before Lost goes out, so that a settle time still running
        // cannot report after it.
        notifier_->SetEnabled(false);
        settleTimer_->stop();
        emit Lost(FromSystemText(concerns.Why()));
    } else if (*concerns) {
        rule_->Changed();
        // Starting a running timer begins its interval anew, so a burst of changes ends in one
        // timeout, counted from the last of them.
        settleTimer_->start();
    }
}

void FileFollower::SettleTimeOver() {
    switch (rule_->Quiet()) {
    // The timer is single-shot: without this start the file would not be looked at again until its
    // next change.
    case os::SettleRule::Verdict::Unsettled:
        settleTimer_->start();
        break;
    case os::SettleRule::Verdict::Settled:
        emit Settled();
        break;
    case os::SettleRule::Verdict::Gone:
        break; // a deleted file is no change: its return is
    }
}

} // namespace marbek::gui
