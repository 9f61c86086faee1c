#pragma once

#include "sim/BoxOptions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marbek::sim {

// The ORBA box as the host sees it over the serial line: a deterministic
// state machine that takes the host's bytes one at a time and queues its
// answers, each with the time it becomes due on the line.
//
// The engine owns no clock. Every received byte comes with the current time
// in microseconds (microseconds rather than milliseconds because one
// character at 115200 baud takes about 96 us); the caller keeps the times
// non-decreasing, and a time that goes back is taken as the previous one.
// Waits of the box (the verify delay, a delayed answer, line pacing) are only
// due times on the queued answer bytes. Answers leave in the order they were
// made, as on a serial line: an answer is never due before the one queued
// ahead of it.
//
// Command mode, byte by byte:
//   'D'              ACK
//   '1', '2'         the firmware line and CR
//   'Q'              the crystal line and CR
//   'U'              the status line and CR
//   '#', 'S', 'J'    ACK, then 8 hex digits, each ACKed
//   'M', 'I'         ACK, then 1 hex digit: ACK for 1 or 2, NAK otherwise
//   'E'              ACK, then 1 hex digit: ACK for 1 to 6, NAK otherwise
//   'R'              ACK, then 4 hex digits, each ACKed
//   '&'              ACK, then 4 hex digits, each ACKed; the last is NAKed
//                    when they differ from the CRC-16/ARC of the data
//                    accepted since 'W'
//   'W'              ACK, then data frames until the count of 'S' is used up
//   'V'              after the verify delay: NAK when the last '&' check
//                    failed, ACK otherwise (also when there was none)
//   anything else    NAK
// Hex digits are '0'-'9' and 'A'-'F'; anything else (lower case included) is
// NAKed. A NAKed digit ends the command: the box is back in command mode and
// the parameter keeps its previous value.
//
// Bounds: 'S' above 65,536, or an address of '#' plus the count of 'S' past
// the end of a 64 KB half, is NAKed on the last digit of whichever of the two
// comes second. 'W' uses the count up: after it, 'S' is 0 until sent again.
//
// Data frames after 'W': 2 hex digits of count (01 to 80), then 2 hex digits
// for each byte. A well-formed frame that fits the remaining count of 'S' is
// stored and ACKed after its last digit; the box stays in frame mode until the
// whole count arrived, then returns to command mode (at once after 'W' when
// 'S' was 0). The bytes land in the half chosen with 'M', from the address of
// '#' on.
// A malformed frame ends the write: the box NAKs it, drops the frame's data,
// forgets the rest of the count and returns to command mode. A bad count
// (a non-hex digit, 00, or above 80) is NAKed at once, since the frame's
// length is then unknown. A frame with a bad data digit, or one whose count
// runs past what 'S' left, is read to its declared end and then NAKed, so
// the host gets exactly one answer per frame.
//
// Downloads and the target reset: '#', 'M', 'E', 'S', 'W' and '&' belong to
// a download. The first of them stops emulation and makes the active half the
// half to load until 'M' picks another. 'J' ends the download: the loaded
// half becomes the active one, emulation starts, and a reset time sent with
// 'R' during the download is recorded then. 'R' outside a download (after 'I'
// or on its own) records its reset at once. 'I' makes its half active at
// once and ends any download, dropping a reset that waited for 'J'.
//
// Not thread-safe: one thread drives an engine at a time.
class BoxEngine {
  public:
    static constexpr std::size_t kHalfSize = 0x10000;
    static constexpr std::size_t kSramSize = 2 * kHalfSize;
    static constexpr std::uint8_t kAck = 0x06;
    static constexpr std::uint8_t kNak = 0x15;
    static constexpr char kCr = '\r';
    // Erased SRAM reads as 0xFF, like a blank EPROM.
    static constexpr std::uint8_t kBlank = 0xFF;

    explicit BoxEngine(BoxOptions options = {});

    // Takes one byte that arrived from the host at nowUs and queues the
    // answer, if any. Ignored once the box has hung up.
    void Receive(std::uint8_t byte, std::uint64_t nowUs);

    // DTR was held low long enough (the port decides: 10 ms or more). Resets
    // the protocol state: command mode, parameters and pending reset
    // cleared, emulation stopped, the download over. The SRAM and the active
    // half stay. Answers still queued are dropped: a reset box stops
    // talking. Faults, a silent line and a hang-up stay in force.
    void DtrReset();

    // Due time of the first queued answer byte, or nothing when none is
    // queued. Never earlier than that of a byte taken before.
    [[nodiscard]] std::optional<std::uint64_t> NextDueUs() const;
    // Removes and returns, in order, the queued answer bytes due by nowUs.
    [[nodiscard]] std::string TakeDue(std::uint64_t nowUs);
    // Number of queued answer bytes, due or not.
    [[nodiscard]] std::size_t QueuedCount() const noexcept { return output_.size(); }
    // Drops every queued answer byte, due or not (a port that opens empties
    // its queues; the box's state stays).
    void DropOutput() noexcept;

    // Time one character takes on the emulated line, 0 when pacing is off.
    [[nodiscard]] std::uint64_t CharTimeUs() const noexcept { return charTimeUs_; }
    // The same in nanoseconds, for a caller that adds up many characters:
    // rounding each to a whole microsecond would add half a percent.
    [[nodiscard]] std::uint64_t CharTimeNs() const noexcept { return charTimeNs_; }

    // The box has one connector: a port claims it while open. Returns false
    // when another port holds it.
    [[nodiscard]] bool Attach() noexcept;
    void Detach() noexcept { attached_ = false; }
    [[nodiscard]] bool Attached() const noexcept { return attached_; }

    [[nodiscard]] const BoxOptions& Options() const noexcept { return options_; }
    // The whole 128 KB: half 1 at 0, half 2 at 64 KB.
    [[nodiscard]] std::span<const std::uint8_t> Sram() const noexcept { return sram_; }
    // One half, 1 or 2; any other number gives half 1.
    [[nodiscard]] std::span<const std::uint8_t> Half(int half) const noexcept;
    // The half that the target sees (1 or 2), and the half a download writes.
    [[nodiscard]] int ActiveHalf() const noexcept { return activeHalf_; }
    [[nodiscard]] int LoadHalf() const noexcept { return loadHalf_; }
    [[nodiscard]] bool EmulationRunning() const noexcept { return emulating_; }
    [[nodiscard]] std::uint32_t EpromType() const noexcept { return eprom_; }
    // Address of the last 'J'.
    [[nodiscard]] std::uint32_t StartAddress() const noexcept { return startAddress_; }
    // The target resets pulled so far, their lengths in ms, oldest first.
    [[nodiscard]] const std::vector<std::uint32_t>& TargetResets() const noexcept {
        return resets_;
    }
    // Every byte received before a hang-up, in order.
    [[nodiscard]] const std::string& Transcript() const noexcept { return transcript_; }
    [[nodiscard]] std::uint64_t ReceivedCount() const noexcept { return received_; }
    [[nodiscard]] bool HungUp() const noexcept { return hungUp_; }
    // True while the next byte is read as a command letter.
    [[nodiscard]] bool InCommandMode() const noexcept { return mode_ == Mode::Command; }
    // What "U" answers (without the CR): the status option when given,
    // otherwise what is loaded, which half is active and whether emulation
    // runs, in printable ASCII.
    [[nodiscard]] std::string StatusLine() const;

  private:
    enum class Mode { Command, Param, FrameCount, FrameData };
    enum class CrcCheck { None, Good, Bad };

    struct Answer {
        std::string bytes;
        bool line = false; // a query reply (ends in CR)
        std::uint64_t delayUs = 0;
    };

    [[nodiscard]] std::optional<Answer> Process(std::uint8_t byte);
    [[nodiscard]] std::optional<Answer> Command(std::uint8_t byte);
    [[nodiscard]] std::optional<Answer> ParamDigit(std::uint8_t byte);
    [[nodiscard]] bool FinishParam();
    [[nodiscard]] std::optional<Answer> FrameCountDigit(std::uint8_t byte);
    [[nodiscard]] std::optional<Answer> FrameDataDigit(std::uint8_t byte);
    [[nodiscard]] bool StoreFrame();
    void StartParam(char command, int digits);
    void EnterDownload();
    void EndWrite();
    void ApplyFaults(std::optional<Answer>& answer, bool commandLetter, std::uint8_t byte);
    void Queue(const Answer& answer, std::uint64_t nowUs);

    BoxOptions options_;
    std::uint64_t charTimeUs_ = 0;
    std::uint64_t charTimeNs_ = 0;
    std::array<std::uint8_t, kSramSize> sram_{};

    // Protocol state.
    Mode mode_ = Mode::Command;
    char paramCommand_ = 0;
    int paramDigits_ = 0;
    int paramGot_ = 0;
    std::uint32_t paramValue_ = 0;
    std::uint32_t address_ = 0; // of '#'
    std::uint32_t count_ = 0;   // of 'S', used up by 'W'
    std::uint32_t eprom_ = 0;
    std::uint32_t startAddress_ = 0;
    int activeHalf_ = 1;
    int loadHalf_ = 1;
    bool emulating_ = false;
    bool inDownload_ = false;
    std::optional<std::uint32_t> pendingReset_;
    CrcCheck crcCheck_ = CrcCheck::None;

    // The write that 'W' started.
    int writeHalf_ = 1;
    std::uint32_t writeAddress_ = 0;
    std::uint32_t writeRemaining_ = 0;
    std::uint32_t written_ = 0;
    std::uint16_t crcSinceW_ = 0;
    bool loadedAny_ = false;

    // The frame being read.
    std::uint32_t frameCount_ = 0;
    std::uint32_t frameDigits_ = 0; // data digits read so far
    bool frameBad_ = false;
    std::array<std::uint8_t, 128> frame_{};

    // Line and faults.
    std::deque<std::pair<std::uint64_t, std::uint8_t>> output_;
    std::uint64_t lastDueUs_ = 0;
    std::uint64_t lastRxUs_ = 0;
    std::uint64_t received_ = 0;
    std::vector<bool> fired_;
    bool silent_ = false;
    bool hungUp_ = false;
    bool attached_ = false;

    std::vector<std::uint32_t> resets_;
    std::string transcript_;
};

} // namespace marbek::sim
