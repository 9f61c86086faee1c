/*
 * Opens a pseudo-terminal's master and slave, sets the slave to raw mode and closes both again. A
 * descriptor of -1 means not open; Hangup and Close test for it, which lets them run repeatedly
 * and after a constructor that got only halfway.
 */
#include "sim/pty/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace marbek::sim {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        Fail("cannot open a pseudo-terminal");
    }
    try {
        // The slave cannot be opened before it is unlocked, so this precedes the open below.
        if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            Fail("cannot unlock the pseudo-terminal");
        }
        const char* name = ::ptsname(master_);
        if (name == nullptr) {
            Fail("cannot name the pseudo-terminal");
        }
        slavePath_ = name;
        if (::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0) {
            Fail("cannot set close-on-exec");
        }
        const int flags = ::fcntl(master_, F_GETFL);
        // F_SETFL replaces all status flags, hence the read before it.
        if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
            Fail("cannot make the pseudo-terminal non-blocking");
        }
        slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) {
            Fail("cannot open " + slavePath_);
        }
        termios raw{};
        if (::tcgetattr(slave_, &raw) != 0) {
            Fail("cannot read the terminal settings of " + slavePath_);
        }
        ::cfmakeraw(&raw);
        if (::tcsetattr(slave_, TCSANOW, &raw) != 0) {
            Fail("cannot set raw mode on " + slavePath_);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptors opened so
        // far are closed here.
        Close();
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    Close();
}

void PseudoTerminal::Hangup() noexcept {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PseudoTerminal::Close() noexcept {
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
    Hangup();
}

} // namespace marbek::sim
