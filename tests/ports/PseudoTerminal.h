#pragma once

#include "sim/pty/PseudoTerminal.h"

#include <string>
#include <string_view>
#include <termios.h>

namespace marbek::test {

// orba-sim's pseudo-terminal with the test playing the box on the master
// side: what the box sends arrives at the slave, what the host writes to the
// slave is read here. Both sides are raw, so every byte value passes
// unchanged and nothing is echoed. Throws std::runtime_error when the system
// gives no pseudo-terminal.
class PseudoTerminal : public sim::PseudoTerminal {
  public:
    // The box sends all of bytes; the kernel holds them for the slave side,
    // also while no one has it open. Throws std::runtime_error on failure.
    void Send(std::string_view bytes);

    // What the host wrote, waiting up to timeoutMs for count bytes. Returns
    // fewer when they did not come in time.
    [[nodiscard]] std::string Receive(std::size_t count, int timeoutMs = 2000);

    // The slave's terminal settings as the serial port left them.
    [[nodiscard]] termios SlaveSettings() const;

    // Whether the terminal is in exclusive mode (TIOCEXCL), which refuses
    // every further open but root's. Root ignores the mode, so a test run as
    // root sees a mode left behind only by asking for it.
    [[nodiscard]] bool Exclusive() const;
};

} // namespace marbek::test
