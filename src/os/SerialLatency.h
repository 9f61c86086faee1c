#pragma once

#include <optional>

namespace marbek::os {

// A USB serial adapter holds received bytes until its latency timer runs
// out (16 ms by default on FTDI chips), and the box's protocol waits for an
// ACK after every frame: 514 waits for 64 KB, about 8 s on top of a 12.7 s
// transfer. Linux's low-latency flag (ASYNC_LOW_LATENCY through
// TIOCGSERIAL/TIOCSSERIAL) makes such drivers use 1 ms.

// The access to a terminal's serial flags; the system's ioctls in
// SystemSerialFlags, something else in a test (there is no USB adapter to
// test with).
class SerialFlags {
  public:
    virtual ~SerialFlags() = default;
    // The flags of fd, or empty when the driver has none (a pseudo-terminal).
    [[nodiscard]] virtual std::optional<int> Get(int fd) = 0;
    // False when the driver refuses them.
    virtual bool Set(int fd, int flags) = 0;
};

[[nodiscard]] SerialFlags& SystemSerialFlags();

// Sets the low-latency flag on fd. Returns the flags to restore at close,
// or empty when the driver has no such flags, refuses them, or already had
// the flag set: then there is nothing to undo and nothing to report (an
// onboard UART and a pseudo-terminal behave like that).
[[nodiscard]] std::optional<int> EnableLowLatency(int fd, SerialFlags& flags = SystemSerialFlags());

// Puts back the flags EnableLowLatency returned; failures are ignored, as
// the port is closing.
void RestoreSerialFlags(int fd, int saved, SerialFlags& flags = SystemSerialFlags());

} // namespace marbek::os
