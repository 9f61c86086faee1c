/*
 * Forks a child to run a predicate and carries its answer back in the exit status: 1 for true, 0
 * for false, 3 for a failed user switch.
 */
#include "OtherUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace marbek::test {

std::optional<bool> AsUnprivilegedUser(const std::function<bool()>& fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go first, since setuid gives up the right to change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                                 ::setuid(kUnprivilegedId) != 0)) {
            ::_exit(3);
        }
        ::_exit(fn() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 3) {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 1;
}

} // namespace marbek::test
