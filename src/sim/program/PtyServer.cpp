#include "sim/program/PtyServer.h"

#include "os/posix/Waitable.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace marbek::sim {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Elapsed {
  public:
    [[nodiscard]] std::uint64_t Ns() const {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now() - start_)
                                              .count());
    }
    [[nodiscard]] std::uint64_t Us() const { return Ns() / 1000; }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A timer wakes a sleeper late, by tens of microseconds and on a virtual
// machine by a few hundred: at one answer a frame, that would cost a paced
// box several percent of the line's speed. A paced box therefore sleeps
// until shortly before an answer is due and polls for the rest.
constexpr std::uint64_t kPollBeforeDueUs = 300;

std::uint64_t SleepBeforeDueUs(std::uint64_t dueInUs, bool paced) {
    if (!paced) {
        return dueInUs;
    }
    return dueInUs > kPollBeforeDueUs ? dueInUs - kPollBeforeDueUs : 0;
}

} // namespace

ServeEnd ServeBox(BoxEngine& box, const PseudoTerminal& pty, os::Waitable stop) {
    const bool paced = box.CharTimeNs() > 0;
    if (paced) {
        // A paced box answers at due times a tenth of a millisecond apart;
        // the default timer slack (50 us) would make every answer late.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    const Elapsed clock;
    std::string pending; // due answer bytes the terminal has not taken yet
    std::array<std::uint8_t, 4096> chunk{};
    // A pseudo-terminal has no baud rate: a paced box takes the host's bytes
    // one character time apart, as a real line would deliver them. Kept in
    // nanoseconds: a character is not a whole number of microseconds.
    std::uint64_t lineFreeNs = 0;
    for (;;) {
        pending += box.TakeDue(clock.Us());
        bool blocked = false;
        while (!pending.empty()) {
            const ssize_t n = ::write(pty.Master(), pending.data(), pending.size());
            if (n > 0) {
                pending.erase(0, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                blocked = true;
                break;
            } else {
                Fail("cannot write to the pseudo-terminal");
            }
        }

        timespec wait{};
        timespec* timeout = nullptr;
        if (const auto next = box.NextDueUs(); next && !blocked) {
            const std::uint64_t now = clock.Us();
            const std::uint64_t us = SleepBeforeDueUs(*next > now ? *next - now : 0, paced);
            wait.tv_sec = static_cast<time_t>(us / 1'000'000);
            wait.tv_nsec = static_cast<long>((us % 1'000'000) * 1000);
            timeout = &wait;
        }
        std::array<pollfd, 2> fds{};
        fds[0].fd = pty.Master();
        fds[0].events = static_cast<short>(POLLIN | (blocked ? POLLOUT : 0));
        fds[1].fd = os::Waitable::Native::Fd(stop);
        fds[1].events = POLLIN;
        if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("poll failed");
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return ServeEnd::Stopped;
        }
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0 ||
            (fds[0].revents & (POLLHUP | POLLIN)) == POLLHUP) {
            // Cannot happen while the slave descriptor is held open; looping
            // on it would spin.
            errno = EIO;
            Fail("the pseudo-terminal failed");
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(pty.Master(), chunk.data(), chunk.size());
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Fail("cannot read from the pseudo-terminal");
            }
            const std::uint64_t nowNs = clock.Ns();
            const std::uint64_t charNs = box.CharTimeNs();
            for (ssize_t i = 0; i < n; ++i) {
                std::uint64_t atNs = nowNs;
                if (charNs > 0) {
                    lineFreeNs = std::max(lineFreeNs, nowNs) + charNs;
                    atNs = lineFreeNs;
                }
                box.Receive(chunk[static_cast<std::size_t>(i)], atNs / 1000);
            }
            if (box.HungUp()) {
                return ServeEnd::HungUp;
            }
        }
    }
}

} // namespace marbek::sim
