#include "PseudoTerminal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <unistd.h>

namespace marbek::test {
namespace {

// The error number is a parameter because a timeout leaves none in errno and is passed as
// ETIMEDOUT.
[[noreturn]] void Fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

// Waits up to timeoutMs for events on fd; false when they did not come.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    // poll also wakes for POLLHUP and POLLERR unasked, so a positive result alone does not mean
    // the wanted event came.
    return ::poll(&entry, 1, timeoutMs) > 0 && (entry.revents & events) != 0;
}

} // namespace

void PseudoTerminal::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(Master(), bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno == EAGAIN) {
            // The master is non-blocking: wait until the slave side drains.
            if (!WaitFor(Master(), POLLOUT, 2000)) {
                Fail("write to the pseudo-terminal master", ETIMEDOUT);
            }
        } else if (errno != EINTR) {
            Fail("write to the pseudo-terminal master", errno);
        }
    }
}

std::string PseudoTerminal::Receive(std::size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so bytes that trickle in do not extend the total wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    while (received.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        if (!WaitFor(Master(), POLLIN, static_cast<int>(left))) {
            continue;
        }
        char chunk[4096];
        // Never reads beyond count; any surplus stays queued for the next Receive.
        const std::size_t want = std::min(sizeof chunk, count - received.size());
        const ssize_t n = ::read(Master(), chunk, want);
        if (n > 0) {
            received.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            break; // EIO: the slave side is closed
        }
    }
    return received;
}

termios PseudoTerminal::SlaveSettings() const {
    termios settings{};
    if (::tcgetattr(Slave(), &settings) != 0) {
        Fail("tcgetattr on the slave", errno);
    }
    return settings;
}

bool PseudoTerminal::Exclusive() const {
    int exclusive = 0;
    if (::ioctl(Slave(), TIOCGEXCL, &exclusive) != 0) {
        Fail("read the exclusive mode of " + SlavePath(), errno);
    }
    return exclusive != 0;
}

} // namespace marbek::test
