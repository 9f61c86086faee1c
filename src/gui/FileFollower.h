#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <chrono>
#include <memory>
#include <string>

class QTimer;

namespace marbek::os {
class FileWatch;
class SettleRule;
} // namespace marbek::os

namespace marbek::gui {

class WaitableNotifier;

// Follows one file on disk for the window and says when it has changed and
// settled, by the rule `send --watch` follows (os/SettledChange.h): only
// changes of the file (and of the links and folders on its way) count, and
// it must then stay the same for the settle time. The system's notification
// arrives through the event loop (a WaitableNotifier on the watch); the
// settle time is a single-shot timer that each change starts again.
class FileFollower final : public QObject {
    Q_OBJECT

  public:
    // Throws std::runtime_error when the file's folder cannot be watched.
    FileFollower(const std::string& path, std::chrono::milliseconds settle, QObject* parent);
    ~FileFollower() override;
    FileFollower(const FileFollower&) = delete;
    FileFollower& operator=(const FileFollower&) = delete;

    [[nodiscard]] const std::string& Path() const noexcept { return path_; }

  signals:
    // The file changed and has settled; it is there.
    void Settled();
    // The file can no longer be followed (its folder went away); why, for
    // a line. Nothing more is said after it.
    void Lost(const QString& why);

  private:
    void TakeEvents();
    void SettleTimeOver();

    std::string path_;
    std::unique_ptr<os::FileWatch> watch_;
    std::unique_ptr<os::SettleRule> rule_;
    std::unique_ptr<WaitableNotifier> notifier_;
    QTimer* settleTimer_ = nullptr;
};

} // namespace marbek::gui
