#include "StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace marbek::sim {
namespace {

volatile std::sig_atomic_t gWakeFd = -1;

extern "C" void OnStopSignal(int) {
    const int saved = errno;
    const char wake = 1;
    // A full pipe already holds a wake-up; nothing more to say.
    [[maybe_unused]] const auto ignored = ::write(gWakeFd, &wake, 1);
    errno = saved;
}

} // namespace

int InstallStopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot make the signal pipe: ") + std::strerror(errno));
    }
    gWakeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            throw std::runtime_error(std::string("cannot handle a stop signal: ") + std::strerror(errno));
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    return fds[0];
}

} // namespace marbek::sim
