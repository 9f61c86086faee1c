#include "SettledChange.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>

namespace marbek::os {
namespace {

enum class Wake { Stop, FileEvent, Quiet };

// Waits for an event on the file, a stop, or the end of timeoutMs (-1: none).
Wake WaitForWake(FileWatch& watch, int stopFd, int timeoutMs) {
    for (;;) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {watch.Fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue; // a signal's byte is on the pipe; the next poll sees it
            }
            throw std::runtime_error(std::string("cannot wait for changes: ") +
                                     std::strerror(errno));
        }
        if (ready == 0) {
            return Wake::Quiet;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return Wake::Stop;
        }
        if (watch.TakeEvents()) {
            return Wake::FileEvent;
        }
        // Only other files of the directory changed: go on waiting. (The
        // settle time restarts, which only makes it longer.)
    }
}

} // namespace

WatchWake WaitForSettledChange(FileWatch& watch, const std::string& path, int stopFd,
                               std::chrono::milliseconds settle) {
    const int settleMs = static_cast<int>(settle.count());
    for (;;) {
        if (WaitForWake(watch, stopFd, -1) == Wake::Stop) {
            return WatchWake::Stopped;
        }
        FileState before = StatFile(path);
        for (;;) {
            const Wake wake = WaitForWake(watch, stopFd, settleMs);
            if (wake == Wake::Stop) {
                return WatchWake::Stopped;
            }
            const FileState now = StatFile(path);
            if (wake == Wake::Quiet && now == before) {
                break;
            }
            before = now;
        }
        if (before.exists) {
            return WatchWake::Settled;
        }
    }
}

} // namespace marbek::os
