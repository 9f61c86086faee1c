/*
 * Starts a QThread for each job, then waits for every one, so the owning pointers destroy no
 * thread that still runs.
 */
#include "SerialBackend.h"

#include <QThread>

namespace marbek::cli {

void RunOnPortThreads(const std::vector<std::function<void()>>& jobs) {
    std::vector<std::unique_ptr<QThread>> threads;
    threads.reserve(jobs.size());
    for (const auto& job : jobs) {
        threads.emplace_back(QThread::create(job));
        threads.back()->start();
    }
    for (const auto& thread : threads) {
        thread->wait();
    }
}

} // namespace marbek::cli
