/*
 * Turns SIGINT, SIGTERM and SIGHUP into a byte on a pipe, so that a waiting loop can notice them
 * through a descriptor. The handler and the functions share state through sig_atomic_t globals.
 * InstallStopSignals must run before the signals are counted, and a repeated call returns the same
 * read end.
 */
#include "StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace marbek::os {
namespace {

volatile std::sig_atomic_t gWakeFd = -1;
volatile std::sig_atomic_t gReadFd = -1;
volatile std::sig_atomic_t gStopCount = 0;
volatile std::sig_atomic_t gFirstSignal = 0;
volatile std::sig_atomic_t gKillCount = 2;

extern "C" void OnStopSignal(int signal) {
    gStopCount = gStopCount + 1;
    if (gFirstSignal == 0) {
        gFirstSignal = signal;
    }
    // With the default of 2, the first signal writes the wake byte and the second restores the
    // default action. The raised signal is blocked while the handler runs, so it takes effect on
    // return.
    if (gStopCount >= gKillCount) {
        // Asked again: the program did not get round to stopping. Stop now.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    // The interrupted code may be about to read errno, which write can change.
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

int InstallStopSignals() {
    if (gReadFd >= 0) {
        return gReadFd;
    }
    int fds[2];
    // Non-blocking, so a full pipe cannot stall the handler.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot make the signal pipe: ") +
                                 std::strerror(errno));
    }
    gWakeFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    // Blocking all three during the handler keeps one from interrupting another's update of the
    // count.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaddset(&action.sa_mask, signal);
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            throw std::runtime_error(std::string("cannot handle a stop signal: ") +
                                     std::strerror(errno));
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    gReadFd = fds[0];
    return fds[0];
}

} // namespace marbek::os
