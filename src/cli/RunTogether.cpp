/*
 * Starts a std::thread per job, then joins them all, since destroying a joinable std::thread would
 * terminate the program.
 */
#include "RunTogether.h"

#include <thread>

namespace marbek::cli {

void RunTogether(const std::vector<std::function<void()>>& jobs) {
    std::vector<std::thread> threads;
    threads.reserve(jobs.size());
    for (const auto& job : jobs) {
        threads.emplace_back(job);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace marbek::cli
