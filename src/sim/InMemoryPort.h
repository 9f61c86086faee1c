#pragma once

#include "link/Clock.h"
#include "link/ComPort.h"
#include "sim/BoxEngine.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace marbek::sim {

// What the front ends call the in-memory box: the window's port list entry
// and the command line's port name in its lines.
inline constexpr const char* kSimulatorPortName = "ORBA simulator";

// The serial port contract over a BoxEngine in memory: what the link writes
// goes to the engine, what the engine answers comes back once it is due.
// Time comes from the clock given: with SimClock a wait moves that clock on
// at once (a test of a 6 s verify takes no real time); with SystemClock a
// wait sleeps until the awaited byte is due or the wait is over.
//
// The box and the clock are borrowed: both must outlive the port. The box
// keeps its state across Close and Open (Open empties the queues, not the
// box), so one box serves a whole session of dialogues. Only one port may
// have a box open at a time.
//
// Timing, exactly as the contract reads:
//   - ReadChar takes a byte that is due now or within readConstant ms (the
//     clock moves on to when it is due); otherwise the clock moves on by
//     readConstant ms and PortTimeout is thrown.
//   - ReadUntil applies that wait to each byte.
//   - A write hands each byte to the box at the current time, or, when the
//     box paces its line, when the byte has gone over the emulated line
//     behind the bytes written before it. Writes never block.
//   - InputCount counts the answer bytes due by now.
//   - ClearDTR then SetDTR with DTR low for 10 ms or more resets the box
//     (BoxEngine::DtrReset); so does closing the port after DTR was low that
//     long. A shorter pulse does nothing. The port opens with DTR active.
//
// Errors (PortError): "port not open" for any I/O on a closed port; "no
// device name" when opening with an empty name; "device busy" when another
// port has the box open; "device disconnected" from Open, Close, every read,
// write and DTR change once the box hung up (Close then still closes the port
// before it throws, so the next dialogue can open it again and be told the
// same). A write during which the box hangs up throws too. The name itself
// is not looked at: any name opens the box.
//
// Not thread-safe: one thread uses the port (and its box) at a time.
class InMemoryPort final : public marbek::ComPort {
  public:
    // deviceName: what DeviceName says; any name but the empty one opens the box.
    InMemoryPort(BoxEngine& box, marbek::Clock& clock, std::string deviceName = kSimulatorPortName);
    ~InMemoryPort() override;
    InMemoryPort(const InMemoryPort&) = delete;
    InMemoryPort& operator=(const InMemoryPort&) = delete;

    [[nodiscard]] std::string DeviceName() const override { return deviceName_; }

    void SetLine(const marbek::LineSettings& line) override { line_ = line; }
    [[nodiscard]] const marbek::LineSettings& Line() const noexcept { return line_; }
    void SetTimeouts(const marbek::PortTimeouts& timeouts) override { timeouts_ = timeouts; }
    [[nodiscard]] marbek::PortTimeouts Timeouts() const override { return timeouts_; }

    void Open() override;
    void Close() override;
    [[nodiscard]] bool IsOpen() const override { return open_; }

    void WriteChar(char c) override;
    void WriteString(std::string_view text) override;
    void WaitForReadCompletion() override;
    [[nodiscard]] std::uint8_t ReadChar() override;
    [[nodiscard]] std::string ReadUntil(char terminator, std::size_t maxLength) override;
    [[nodiscard]] std::size_t InputCount() override;
    void ClearDTR() override;
    void SetDTR() override;

    // One change of the DTR line, at a clock time in ms.
    struct DtrEdge {
        bool active = false;
        std::uint64_t atMs = 0;
    };
    // Every ClearDTR and SetDTR so far, oldest first (for checking the
    // length of a reset pulse).
    [[nodiscard]] const std::vector<DtrEdge>& DtrLog() const noexcept { return dtrLog_; }

    // DTR low for at least this long resets the box.
    static constexpr std::uint64_t kDtrResetMs = 10;

  private:
    void RequireOpen() const;
    [[nodiscard]] std::uint64_t NowUs();
    void Pump(std::uint64_t nowUs);
    void ResetIfDtrLongLow();
    [[nodiscard]] std::uint8_t ReadOne(std::uint32_t waitMs);
    void Deliver(std::string_view bytes);

    BoxEngine& box_;
    marbek::Clock& clock_;
    std::string deviceName_;
    marbek::LineSettings line_;
    marbek::PortTimeouts timeouts_;
    bool open_ = false;

    // Received bytes that are due but not yet read.
    std::deque<std::uint8_t> input_;

    // The clock's 32-bit ticks unwrapped into a 64-bit count.
    bool ticking_ = false;
    std::uint32_t lastTick_ = 0;
    std::uint64_t clockMs_ = 0;
    // Up to 1 ms ahead of the clock: a byte due between two ticks is taken
    // when due, without rounding the wait up to the next whole millisecond.
    std::uint64_t aheadUs_ = 0;
    // When the last written byte is through the emulated line.
    std::uint64_t txFreeUs_ = 0;

    bool dtrActive_ = true;
    std::uint64_t dtrLowSinceMs_ = 0;
    std::vector<DtrEdge> dtrLog_;
};

} // namespace marbek::sim
