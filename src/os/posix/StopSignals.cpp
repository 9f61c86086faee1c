#include "os/StopSignals.h"

#include "os/posix/Waitable.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace marbek::os {
namespace {

volatile std::sig_atomic_t gWakeFd = -1;
volatile std::sig_atomic_t gReadFd = -1;
volatile std::sig_atomic_t gStopCount = 0;
volatile std::sig_atomic_t gFirstSignal = 0;
volatile std::sig_atomic_t gKillCount = 2;
// StopSignalEndDeferred objects alive, in every thread, and the signal that
// ended the process while one was (0: none). A lock-free atomic is safe to
// use in a signal handler.
std::atomic<int> gEndDeferred{0};
volatile std::sig_atomic_t gEndPending = 0;
static_assert(std::atomic<int>::is_always_lock_free);

void EndNow(int signal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

extern "C" void OnStopSignal(int signal) {
    gStopCount = gStopCount + 1;
    if (gFirstSignal == 0) {
        gFirstSignal = signal;
    }
    if (gStopCount >= gKillCount) {
        // Asked again: the program did not get round to stopping. Stop now,
        // or as soon as the work that must not be cut off has finished.
        if (gEndDeferred.load() > 0) {
            gEndPending = signal;
        } else {
            EndNow(signal);
        }
        return;
    }
    const int saved = errno;
    const char wake = 1;
    [[maybe_unused]] const auto ignored = ::write(gWakeFd, &wake, 1);
    errno = saved;
}

} // namespace

int StopSignalCount() noexcept {
    return gStopCount;
}

int FirstStopSignal() noexcept {
    return gFirstSignal;
}

void SetStopSignalsThatKill(int count) noexcept {
    gKillCount = count;
}

StopSignalEndDeferred::StopSignalEndDeferred() noexcept {
    gEndDeferred.fetch_add(1);
}

StopSignalEndDeferred::~StopSignalEndDeferred() {
    // A signal after the count reaches 0 ends the process in its handler; one
    // before it is pending here.
    if (gEndDeferred.fetch_sub(1) == 1 && gEndPending != 0) {
        EndNow(gEndPending);
    }
}

Result<Waitable> InstallStopSignals() {
    if (gReadFd >= 0) {
        return Waitable::Native::FromFd(gReadFd);
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return Failure{std::string("cannot make the signal pipe: ") + std::strerror(errno)};
    }
    gWakeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return Failure{std::string("cannot handle a stop signal: ") + std::strerror(errno)};
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    gReadFd = fds[0];
    return Waitable::Native::FromFd(fds[0]);
}

} // namespace marbek::os
