#pragma once

#include <functional>
#include <vector>

namespace marbek::cli {

// Runs each job on a thread of its own, all at once, and returns when all
// have ended (a split send: one box per thread). A job must not throw.
void RunTogether(const std::vector<std::function<void()>>& jobs);

} // namespace marbek::cli
