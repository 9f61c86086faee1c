#pragma once

#include <string>

namespace marbek::sim {

// A pseudo-terminal pair for orba-sim: the box talks on the master side,
// the host opens the slave side by its path like any serial device.
//
// The slave is put in raw mode (no echo, no line editing, no CR/LF
// translation: the box's CR must reach the host as CR). One slave descriptor
// stays open here for the pair's lifetime, so that the master does not see
// an end of input (EIO) each time the host closes its side between
// dialogues. The master is non-blocking. Both descriptors are close-on-exec.
class PseudoTerminal {
  public:
    // Throws std::runtime_error with the system's text when no pair can be
    // made.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The master descriptor; -1 after Close.
    [[nodiscard]] int Master() const noexcept { return master_; }
    // The slave descriptor held here; -1 after Close.
    [[nodiscard]] int Slave() const noexcept { return slave_; }
    // The path the host opens, such as /dev/pts/3.
    [[nodiscard]] const std::string& SlavePath() const noexcept { return slavePath_; }

    // The box goes away: the master closes and the host's side is hung up,
    // as when a USB adapter is pulled. The slave stays held, so that the
    // system does not hand the same path to a new pair while a port may
    // still have it open. Safe to call twice.
    void Hangup() noexcept;
    // Closes both sides: the host then sees its device vanish. Safe to call
    // twice.
    void Close() noexcept;

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace marbek::sim
