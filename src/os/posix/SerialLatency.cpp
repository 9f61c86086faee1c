#include "os/SerialLatency.h"

#if defined(__linux__)
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace marbek::os {
namespace {

#if defined(__linux__)
constexpr int kLowLatency = ASYNC_LOW_LATENCY;

class LinuxSerialFlags final : public SerialFlags {
  public:
    std::optional<int> Get(int fd) override {
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) != 0) {
            return std::nullopt;
        }
        return info.flags;
    }

    bool Set(int fd, int flags) override {
        // TIOCSSERIAL takes the whole structure, so the current one is read first and only its
        // flags are replaced.
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) != 0) {
            return false;
        }
        info.flags = flags;
        return ::ioctl(fd, TIOCSSERIAL, &info) == 0;
    }
};
#else
constexpr int kLowLatency = 0x2000;

// Elsewhere the latency timer is the driver's setting (see docs/dev/performance.md).
class LinuxSerialFlags final : public SerialFlags {
  public:
    std::optional<int> Get(int) override { return std::nullopt; }
    bool Set(int, int) override { return false; }
};
#endif

} // namespace

SerialFlags& SystemSerialFlags() {
    static LinuxSerialFlags flags;
    return flags;
}

std::optional<int> EnableLowLatency(int fd, SerialFlags& flags) {
    const std::optional<int> old = flags.Get(fd);
    // With old flags 0x10, 0x2010 is set and 0x10 returned; with 0x2010 already there, nothing is
    // set.
    if (!old || (*old & kLowLatency) != 0 || !flags.Set(fd, *old | kLowLatency)) {
        return std::nullopt;
    }
    return old;
}

void RestoreSerialFlags(int fd, int saved, SerialFlags& flags) {
    (void)flags.Set(fd, saved);
}

} // namespace marbek::os
