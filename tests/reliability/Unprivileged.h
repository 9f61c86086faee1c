#pragma once

#include <functional>
#include <optional>

namespace marbek::test {

// Runs fn in a forked child process and returns its result (0 to 99), or
// nothing when the child could not be made to run or did not end normally.
// When this process runs as root, the child first becomes the unprivileged
// user and group "nobody" (65534), since root reads and writes files whatever
// their permission bits say; otherwise it keeps the caller's user. Files the
// child must reach need search permission for that user on every folder.
// fn must not return to the test framework: it runs, and the child exits
// with its value.
[[nodiscard]] std::optional<int> RunUnprivileged(const std::function<int()>& fn);

} // namespace marbek::test
