#pragma once

#include <functional>
#include <optional>

namespace marbek::test {

// The user and group that AsUnprivilegedUser runs as when the tests run as
// root (nobody and nogroup on Debian).
constexpr unsigned kUnprivilegedId = 65534;

// Runs fn in a child process as an unprivileged user: as nobody when the
// tests run as root, as the test's own user otherwise. Its answer, or
// nothing when the child could not be made or could not switch users. fn
// must not throw; what it changes in memory stays in the child.
[[nodiscard]] std::optional<bool> AsUnprivilegedUser(const std::function<bool()>& fn);

} // namespace marbek::test
