#pragma once

namespace marbek::test {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of the
// call (the system's pick). Throws when none can be had.
[[nodiscard]] int FreeLoopbackPort();

// Waits up to timeoutMs until a socket listens on 127.0.0.1:port (Linux:
// /proc/net/tcp); returns whether one did.
[[nodiscard]] bool AwaitListening(int port, int timeoutMs);

// Waits up to timeoutMs until a connection to 127.0.0.1:port is
// established; returns whether one was.
[[nodiscard]] bool AwaitConnected(int port, int timeoutMs);

} // namespace marbek::test
