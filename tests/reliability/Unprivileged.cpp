/*
 * Runs a callable in a forked child, which drops root rights first when it has them, and turns the
 * child's exit status into a result for the parent.
 */
#include "Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbek::test {
namespace {

constexpr int kCannotDropPrivileges = 100;
constexpr int kNobody = 65534;

} // namespace

std::optional<int> RunUnprivileged(const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        // Group first: after setuid the process may no longer change it.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(kCannotDropPrivileges);
        }
        ::_exit(fn());
    }
    int status = 0;
    // A child killed by a signal fails WIFEXITED, and a status of 100 or more counts as no result.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) >= kCannotDropPrivileges) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

} // namespace marbek::test
