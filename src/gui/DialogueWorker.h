#pragma once

#include "link/DownloadImage.h"
#include "link/TransferLog.h"

#include <QtCore/QObject>
#include <QtCore/QThread>
#include <functional>
#include <string>

namespace marbek::gui {

// Runs the window's device dialogues on a thread of its own, one at a time,
// so that the window stays responsive while the box is talked to.
//
// A job gets a memo sink and a progress sink (the bar's percentage and the
// progress line of ProgressLineText); whatever it sends through them arrives
// at the window as Line and Progress signals, queued, in the order it was
// made. When the job ends, Finished follows its last line; when it ends
// by an exception, Failed (with the exception's text, empty for one that is
// not a std::exception) comes just before Finished.
//
// The thread lives as long as the worker. Destroying the worker waits for a
// running job to end; jobs not yet started are dropped.
class DialogueWorker final : public QObject {
    Q_OBJECT

  public:
    using ProgressLineSink = std::function<void(int percent, const std::string& line)>;
    using Job = std::function<void(const MemoSink& memo, const ProgressLineSink& progress)>;

    explicit DialogueWorker(QObject* parent = nullptr);
    ~DialogueWorker() override;
    DialogueWorker(const DialogueWorker&) = delete;
    DialogueWorker& operator=(const DialogueWorker&) = delete;

    // Hands a job to the thread. Returns false, and does not run it, while
    // the previous job has not finished (its Finished not yet delivered).
    // Call from the thread the worker lives on.
    [[nodiscard]] bool Start(Job job);
    // True from Start until Finished has been delivered.
    [[nodiscard]] bool Busy() const noexcept { return busy_; }

  signals:
    void Line(const QString& line);
    void Progress(int percent, const QString& line);
    void Failed(const QString& message);
    void Finished();

  private:
    void Run(const Job& job);

    QThread thread_;
    QObject* runner_; // lives on thread_: queued calls to it run there
    bool busy_ = false;
};

} // namespace marbek::gui
