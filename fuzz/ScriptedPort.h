#pragma once

#include "link/ComPort.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marbek::fuzz {

// Failures of the port itself that a script can ask for.
struct PortFailures {
    bool open = false;           // Open throws PortError (the device does not open)
    bool close = false;          // Close closes, then throws PortError
    bool dtr = false;            // ClearDTR and SetDTR throw PortError (no DTR line)
    std::size_t vanishAfter = 0; // the device vanishes after this many I/O calls; 0: never
};

// The port contract over a script of box answers: each read takes the next
// byte of the script; a read that finds the script used up times out, as a
// silent box would, and InputCount is the number of bytes left. Everything
// the host writes is recorded. The script is borrowed and must outlive the
// port.
//
// A call the contract does not allow a dialogue to make (I/O on a closed
// port, a new device name while open) is a fault of the dialogue: it aborts
// the fuzz run rather than throwing.
class ScriptedPort final : public ComPort {
  public:
    ScriptedPort(std::string_view answers, PortFailures failures);

    [[nodiscard]] std::string DeviceName() const override { return name_; }
    void SetLine(const LineSettings& line) override { line_ = line; }
    void SetTimeouts(const PortTimeouts& timeouts) override { timeouts_ = timeouts; }
    [[nodiscard]] PortTimeouts Timeouts() const override { return timeouts_; }
    void Open() override;
    void Close() override;
    [[nodiscard]] bool IsOpen() const override { return open_; }
    void WriteChar(char c) override;
    void WriteString(std::string_view text) override;
    void WaitForReadCompletion() override {}
    [[nodiscard]] std::uint8_t ReadChar() override;
    [[nodiscard]] std::string ReadUntil(char terminator, std::size_t maxLength) override;
    [[nodiscard]] std::size_t InputCount() override;
    // The script holds the answers in the order they are read, each one the
    // answer to what was written before it: none is ever stale, and
    // dropping "what has arrived" would drop the whole script.
    void DiscardInput() override {}
    void ClearDTR() override;
    void SetDTR() override;

    // Every byte written, in order, and each WriteString's text on its own
    // (a write that failed included: it was meant to go out).
    [[nodiscard]] const std::string& Written() const noexcept { return written_; }
    [[nodiscard]] const std::vector<std::string>& Strings() const noexcept { return strings_; }
    // Successful opens, and reads that found the script used up.
    [[nodiscard]] std::size_t Opens() const noexcept { return opens_; }
    [[nodiscard]] std::size_t TimedOutReads() const noexcept { return timeoutCount_; }

  private:
    // Counts one I/O call; throws once the device has vanished.
    void Io();

    std::string_view answers_;
    std::size_t next_ = 0;
    PortFailures failures_;
    std::string name_ = "scripted port";
    LineSettings line_;
    PortTimeouts timeouts_;
    bool open_ = false;
    std::size_t ioCalls_ = 0;
    std::size_t opens_ = 0;
    std::size_t timeoutCount_ = 0;
    std::string written_;
    std::vector<std::string> strings_;
};

} // namespace marbek::fuzz
