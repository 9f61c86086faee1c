#include "PseudoTerminal.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace marbek::test {
namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    // On failure: the reason first, since closing may change errno.
    const auto fail = [this](const std::string& what) {
        const int error = errno;
        Close();
        Fail(what, error);
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        fail("posix_openpt");
    }
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        fail("grantpt/unlockpt");
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        fail("ptsname");
    }
    slavePath_ = name;
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0) {
        fail("open " + slavePath_);
    }
    // Raw from the start: bytes the box sends before the port opens must not
    // be echoed back or have CR turned into LF.
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) {
        fail("tcgetattr");
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0) {
        fail("tcsetattr");
    }
}

PseudoTerminal::~PseudoTerminal() {
    Close();
}

void PseudoTerminal::Close() noexcept {
    Hangup();
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

void PseudoTerminal::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("write to the pseudo-terminal master", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string PseudoTerminal::Receive(std::size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received;
    while (received.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0 || (fd.revents & POLLIN) == 0) {
            continue;
        }
        char chunk[4096];
        const std::size_t want = std::min(sizeof chunk, count - received.size());
        const ssize_t n = ::read(master_, chunk, want);
        if (n > 0) {
            received.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            break; // EIO: the slave side is closed
        }
    }
    return received;
}

void PseudoTerminal::Hangup() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

termios PseudoTerminal::SlaveSettings() const {
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) {
        Fail("tcgetattr on the slave", errno);
    }
    return settings;
}

} // namespace marbek::test
