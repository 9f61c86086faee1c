#pragma once

#include <string>
#include <string_view>

#include <termios.h>

namespace marbek::test {

// A pseudo-terminal whose slave side stands for the serial device and whose
// master side plays the box: what the box sends arrives at the slave, what
// the host writes to the slave is read here. Both sides are raw, so every
// byte value passes unchanged and nothing is echoed. Throws
// std::runtime_error when the system gives no pseudo-terminal.
class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device path to open, such as /dev/pts/3.
    [[nodiscard]] const std::string& SlavePath() const noexcept { return slavePath_; }

    // The box sends all of bytes; the kernel holds them for the slave side,
    // also while no one has it open. Throws std::runtime_error on failure.
    void Send(std::string_view bytes);

    // What the host wrote, waiting up to timeoutMs for count bytes. Returns
    // fewer when they did not come in time.
    [[nodiscard]] std::string Receive(std::size_t count, int timeoutMs = 2000);

    // The box goes away: the master side closes and the slave is hung up,
    // as when a USB adapter is pulled.
    void Hangup();

    // The slave's terminal settings as the serial port left them.
    [[nodiscard]] termios SlaveSettings() const;

  private:
    void Close() noexcept;

    int master_ = -1;
    // Held open from the start: the port's exclusive mode would refuse a
    // later opener, and the system hands the number of a pseudo-terminal to
    // the next one as soon as both sides are closed. A test that hangs up
    // while the port is open would then let a test running in parallel get
    // the same path while this port's lock file for it still exists.
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace marbek::test
