#include "gui/FileFollower.h"

#include "gui/SystemText.h"
#include "os/FileWatch.h"
#include "os/SettledChange.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <exception>

namespace marbek::gui {

FileFollower::FileFollower(const std::string& path, std::chrono::milliseconds settle,
                           QObject* parent)
    : QObject(parent), path_(path), watch_(std::make_unique<os::FileWatch>(path)),
      rule_(std::make_unique<os::SettleRule>(path)) {
    notifier_ = new QSocketNotifier(static_cast<qintptr>(watch_->EventHandle()),
                                    QSocketNotifier::Read, this);
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(settle);
    connect(notifier_, &QSocketNotifier::activated, this, &FileFollower::TakeEvents);
    connect(settleTimer_, &QTimer::timeout, this, &FileFollower::SettleTimeOver);
}

FileFollower::~FileFollower() {
    delete notifier_; // before the watch it listens to is closed
}

void FileFollower::TakeEvents() {
    try {
        if (watch_->TakeEvents()) {
            rule_->Changed();
            settleTimer_->start();
        }
    } catch (const std::exception& e) {
        notifier_->setEnabled(false);
        settleTimer_->stop();
        emit Lost(FromSystemText(e.what()));
    }
}

void FileFollower::SettleTimeOver() {
    switch (rule_->Quiet()) {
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
