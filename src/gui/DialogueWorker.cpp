#include "gui/DialogueWorker.h"

#include "gui/SystemText.h"

#include <exception>

namespace marbek::gui {

DialogueWorker::DialogueWorker(QObject* parent) : QObject(parent), runner_(new QObject) {
    thread_.setObjectName(QStringLiteral("dialogue"));
    runner_->moveToThread(&thread_);
    // Finished reaches this object through the event loop of its own thread,
    // after every Line and Progress the job sent.
    connect(
        this, &DialogueWorker::Finished, this, [this] { busy_ = false; }, Qt::QueuedConnection);
    thread_.start();
}

DialogueWorker::~DialogueWorker() {
    thread_.quit();
    thread_.wait();
    // The thread has ended: nothing runs on the runner any more, and its
    // jobs not yet started go with it.
    delete runner_;
}

bool DialogueWorker::Start(Job job) {
    if (busy_) {
        return false;
    }
    busy_ = true;
    QMetaObject::invokeMethod(
        runner_, [this, job = std::move(job)] { Run(job); }, Qt::QueuedConnection);
    return true;
}

void DialogueWorker::Run(const Job& job) {
    const MemoSink memo = [this](const std::string& line) { emit Line(FromSystemText(line)); };
    const ProgressLineSink progress = [this](int percent, const std::string& line) {
        emit Progress(percent, FromSystemText(line));
    };
    try {
        job(memo, progress);
    } catch (const std::exception& e) {
        emit Failed(FromSystemText(e.what()));
    } catch (...) {
        emit Failed(QString());
    }
    emit Finished();
}

} // namespace marbek::gui
