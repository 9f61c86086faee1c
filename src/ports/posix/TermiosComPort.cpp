#include "ports/posix/TermiosComPort.h"

#include "link/PortWaits.h"
#include "os/SerialLatency.h"
#include "ports/SerialPort.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace marbek {
namespace {

using Clock = std::chrono::steady_clock;

struct Speed {
    std::uint32_t rate;
    speed_t code;
};

// The speeds termios names; a rate between them has no code.
constexpr std::array kSpeeds {
    Speed{50, B50}, Speed{75, B75}, Speed{110, B110}, Speed{134, B134}, Speed{150, B150},
        Speed{200, B200}, Speed{300, B300}, Speed{600, B600}, Speed{1200, B1200},
        Speed{1800, B1800}, Speed{2400, B2400}, Speed{4800, B4800}, Speed{9600, B9600},
        Speed{19200, B19200}, Speed{38400, B38400}, Speed{57600, B57600}, Speed{115200, B115200},
        Speed{230400, B230400},
#if defined(B460800)
        Speed{460800, B460800}, Speed{500000, B500000}, Speed{576000, B576000},
        Speed{921600, B921600}, Speed{1000000, B1000000}, Speed{1152000, B1152000},
        Speed{1500000, B1500000}, Speed{2000000, B2000000},
#endif
};

std::optional<speed_t> SpeedCode(std::uint32_t rate) {
    for (const Speed& speed : kSpeeds) {
        if (speed.rate == rate) {
            return speed.code;
        }
    }
    return std::nullopt;
}

tcflag_t CharacterSize(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Empty when the device can be set up this way, else the reason it cannot.
std::string UnsupportedSetting(const LineSettings& line) {
    if (line.dataBits < 5 || line.dataBits > 8) {
        return std::to_string(line.dataBits) + " data bits are not supported";
    }
    if (!SpeedCode(line.baudRate)) {
        return "the baud rate " + std::to_string(line.baudRate) + " is not supported";
    }
    // Ignoring the request would leave a line open that the caller asked to
    // control.
    if (line.dtrHandshake) {
        return "DTR handshaking is not supported";
    }
    if (line.rtsHandshake && line.xonXoff) {
        return "RTS and XON/XOFF handshaking together are not supported";
    }
    return {};
}

// Raw: every byte value passes unchanged, nothing is echoed or edited. VMIN 1
// makes a read of an empty queue fail with EAGAIN (the descriptor is
// non-blocking) instead of returning 0, which then means only a hang-up.
termios RawSettings(termios t, const LineSettings& line) {
    ::cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
    t.c_cflag |= CharacterSize(line.dataBits) | CLOCAL | CREAD;
    if (line.stopBits == StopBits::Two) {
        t.c_cflag |= CSTOPB;
    }
    if (line.parity != Parity::None) {
        t.c_cflag |= PARENB;
        if (line.parity == Parity::Odd) {
            t.c_cflag |= PARODD;
        }
    }
    if (line.rtsHandshake) {
        t.c_cflag |= CRTSCTS;
    }
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (line.xonXoff) {
        t.c_iflag |= IXON | IXOFF;
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t speed = *SpeedCode(line.baudRate);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return t;
}

// The path to open: a bare name lives in /dev.
std::string DevicePath(const std::string& name) {
    return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

// Clears the terminal's exclusive mode, then closes it. The mode belongs to
// the terminal, not to this descriptor: whoever else holds the terminal open
// (the far side of a pseudo-terminal, another program on the adapter) keeps
// it alive, and every later open by a user other than root would then fail
// with "Device or resource busy".
void CloseDevice(int fd, bool exclusive) {
    if (exclusive) {
        (void)::ioctl(fd, TIOCNXCL);
    }
    ::close(fd); // also releases the lock
}

// Closes fd when it leaves scope, unless released; clears the exclusive mode
// first once it was set.
class FdGuard {
  public:
    explicit FdGuard(int fd) : fd_(fd) {}
    [[nodiscard]] int Get() const { return fd_; }
    ~FdGuard() {
        if (fd_ >= 0) {
            CloseDevice(fd_, exclusive_);
        }
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    void MakeExclusive() { exclusive_ = ::ioctl(fd_, TIOCEXCL) == 0; }
    [[nodiscard]] bool Exclusive() const { return exclusive_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
    bool exclusive_ = false;
};

} // namespace

std::unique_ptr<ComPort> MakeSerialPort(std::string device) {
    return std::make_unique<TermiosComPort>(std::move(device));
}

TermiosComPort::DriverCalls TermiosComPort::SystemCalls() {
    return {[](int fd, unsigned long request, int* lines) { return ::ioctl(fd, request, lines); },
            ::tcflush};
}

TermiosComPort::~TermiosComPort() {
    Close();
}

void TermiosComPort::Open() {
    if (fd_ >= 0) {
        return;
    }
    const auto fail = [this](const std::string& reason) {
        throw PortError(FailureText("open", reason));
    };
    if (const std::string reason = UnsupportedSetting(Line()); !reason.empty()) {
        fail(reason);
    }
    // O_NOCTTY: the device must never become this program's controlling
    // terminal, or a hang-up of it would end the program.
    FdGuard fd(
        ::open(DevicePath(DeviceName()).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        fail(std::strerror(errno));
    }
    if (::isatty(fd.Get()) == 0) {
        fail("not a serial device");
    }
    // The lock keeps out a second port of this program, also one run as
    // root, which TIOCEXCL does not stop; TIOCEXCL keeps out other programs
    // that do not lock.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        fail(std::strerror(errno == EWOULDBLOCK ? EBUSY : errno));
    }
    fd.MakeExclusive();
    termios saved{};
    if (::tcgetattr(fd.Get(), &saved) != 0) {
        fail(std::strerror(errno));
    }
    const termios wanted = RawSettings(saved, Line());
    if (::tcsetattr(fd.Get(), TCSANOW, &wanted) != 0 || ::tcflush(fd.Get(), TCIOFLUSH) != 0) {
        const int error = errno;
        (void)::tcsetattr(fd.Get(), TCSANOW, &saved);
        fail(std::strerror(error));
    }
    saved_ = saved;
    // A USB adapter would otherwise hold each ACK for its latency timer.
    savedSerialFlags_ = os::EnableLowLatency(fd.Get());
    exclusive_ = fd.Exclusive();
    fd_ = fd.Release();
    input_.clear();
    inputStart_ = 0;
    writeFailed_ = false;
}

void TermiosComPort::Close() {
    if (fd_ < 0) {
        return;
    }
    if (savedSerialFlags_) {
        os::RestoreSerialFlags(fd_, *savedSerialFlags_);
        savedSerialFlags_.reset();
    }
    // Output a failed write left behind would hold up the close until the
    // driver gives up on it (30 s on a serial driver); it is not wanted.
    if (writeFailed_) {
        (void)calls_.flush(fd_, TCOFLUSH);
    }
    (void)::tcsetattr(fd_, TCSANOW, &saved_);
    CloseDevice(fd_, exclusive_);
    fd_ = -1;
    exclusive_ = false;
    input_.clear();
    inputStart_ = 0;
}

bool TermiosComPort::IsOpen() const {
    return fd_ >= 0;
}

void TermiosComPort::WriteChar(char c) {
    Write(&c, 1);
}

void TermiosComPort::WriteString(std::string_view text) {
    Write(text.data(), text.size());
}

void TermiosComPort::Write(const char* data, std::size_t count) {
    RequireOpen("write to");
    const std::uint64_t allowedMs = WriteAllowanceMs(Timeouts(), count);
    const Clock::time_point deadline = DeadlineAfter(allowedMs);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            writeFailed_ = true;
            ThrowSystemError("write to", errno);
        }
        // The driver's buffer is full: wait until it takes more, or time is up.
        if (!WaitFor(POLLOUT, MsUntil(deadline), "write to") && Clock::now() >= deadline) {
            writeFailed_ = true;
            throw PortError(FailureText("write to", std::to_string(count - done) +
                                                        " bytes not taken within " +
                                                        std::to_string(allowedMs) + " ms"));
        }
    }
}

void TermiosComPort::WaitForReadCompletion() {}

std::uint8_t TermiosComPort::ReadChar() {
    RequireOpen("read from");
    const std::uint32_t waitMs = Timeouts().readConstant;
    const Clock::time_point deadline = DeadlineAfter(waitMs);
    // The poll comes first: after a write the answer is hardly ever there
    // yet, and a read that finds nothing would be a system call for nothing.
    while (inputStart_ == input_.size()) {
        if (WaitFor(POLLIN, MsUntil(deadline), "read from")) {
            TakeInInput();
        } else if (Clock::now() >= deadline) {
            // poll may wake before its time without a byte (a signal): only
            // then is the wait over.
            throw PortTimeout("No byte from " + ShownName() + " within " + std::to_string(waitMs) +
                              " ms");
        }
    }
    return input_[inputStart_++];
}

std::size_t TermiosComPort::InputCount() {
    RequireOpen("read from");
    TakeInInput();
    return input_.size() - inputStart_;
}

void TermiosComPort::DiscardInput() {
    RequireOpen("read from");
    input_.clear();
    inputStart_ = 0;
    if (::tcflush(fd_, TCIFLUSH) != 0) {
        ThrowSystemError("read from", errno);
    }
}

void TermiosComPort::TakeInInput() {
    if (inputStart_ == input_.size()) {
        input_.clear();
        inputStart_ = 0;
    }
    std::array<std::uint8_t, 4096> block{};
    for (;;) {
        const ssize_t n = ::read(fd_, block.data(), block.size());
        if (n > 0) {
            input_.insert(input_.end(), block.begin(), block.begin() + n);
            // A short read took all there was; only a full block may have
            // left more behind.
            if (static_cast<std::size_t>(n) < block.size()) {
                return;
            }
            continue;
        }
        if (n == 0) {
            ThrowDeviceGone("read from"); // end of input: the terminal was hung up
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN) {
            return;
        }
        ThrowSystemError("read from", errno);
    }
}

bool TermiosComPort::WaitFor(short events, int ms, const char* operation) {
    pollfd entry{fd_, events, 0};
    const int ready = ::poll(&entry, 1, ms);
    if (ready < 0) {
        if (errno == EINTR) {
            return false;
        }
        ThrowSystemError(operation, errno);
    }
    if ((entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (entry.revents & events) == 0) {
        ThrowDeviceGone(operation);
    }
    return ready > 0;
}

void TermiosComPort::ClearDTR() {
    SetDtrLine(false);
}

void TermiosComPort::SetDTR() {
    SetDtrLine(true);
}

void TermiosComPort::SetDtrLine(bool active) {
    const char* operation = active ? "raise DTR on" : "lower DTR on";
    RequireOpen(operation);
    int line = TIOCM_DTR;
    if (calls_.modemLines(fd_, active ? TIOCMBIS : TIOCMBIC, &line) != 0) {
        const int error = errno;
        if (error == ENOTTY || error == EINVAL) {
            throw PortError(FailureText(operation, "the device has no DTR line"));
        }
        ThrowSystemError(operation, error);
    }
}

void TermiosComPort::ThrowSystemError(const char* operation, int error) const {
    // A hung-up terminal fails reads and writes with EIO; say what happened
    // rather than "Input/output error".
    if (error == EIO) {
        ThrowDeviceGone(operation);
    }
    throw PortError(FailureText(operation, std::strerror(error)));
}

void TermiosComPort::ThrowDeviceGone(const char* operation) const {
    throw PortError(FailureText(operation, "the device is no longer there"));
}

} // namespace marbek
