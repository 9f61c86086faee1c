/*
 * Emulates the box's end of its serial protocol byte by byte; the caller supplies both the bytes
 * and the time. Receive hands a byte to the state machine in Process, lets ApplyFaults alter the
 * reply and has Queue give each reply byte a due time, and the caller collects them with NextDueUs
 * and TakeDue. A download sets 'S' and '#', sends 'W' and then frames that land in sram_; '&'
 * compares the checksum and 'J' starts emulation. address_ and count_ describe the next 'W', while
 * writeAddress_, writeHalf_ and writeRemaining_ are the copies the current one works on.
 */
#include "sim/BoxEngine.h"

#include "core/Crc16.h"
#include "core/Digits.h"

#include <algorithm>
#include <utility>

namespace marbek::sim {
namespace {

// The largest count a frame may announce, "80" in its two hex digits.
constexpr std::uint32_t kMaxFrameBytes = 128;
// A start bit, 8 data bits and 2 stop bits.
constexpr std::uint64_t kBitsPerChar = 11;

// Upper case only: 'A' gives 10, while 'a' counts as no digit and is refused by the callers.
std::optional<std::uint32_t> HexDigit(std::uint8_t byte) noexcept {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return std::nullopt;
}

} // namespace

// fired_ is sized from the member options_, not from the moved-from parameter, so options_ has to
// be declared before it.
BoxEngine::BoxEngine(BoxOptions options)
    : options_(std::move(options)), fired_(options_.faults.size(), false) {
    // Rounded up: the emulated line is never faster than the real one.
    if (options_.pace && options_.baudRate > 0) {
        // At 115200 baud a character takes 95.49 us, which becomes 96. The test for a baud rate
        // above 0 also keeps the division defined.
        charTimeUs_ = (kBitsPerChar * 1'000'000 + options_.baudRate - 1) / options_.baudRate;
        charTimeNs_ = (kBitsPerChar * 1'000'000'000ULL + options_.baudRate - 1) / options_.baudRate;
    }
    sram_.fill(kBlank);
}

void BoxEngine::Receive(std::uint8_t byte, std::uint64_t nowUs) {
    if (hungUp_) {
        return;
    }
    // A clock that steps back is held at the last receive time, so due times are never computed
    // from an earlier moment.
    nowUs = std::max(nowUs, lastRxUs_);
    lastRxUs_ = nowUs;
    ++received_;
    transcript_.push_back(static_cast<char>(byte));

    // Taken before Process, which may change mode_: a fault tied to a command must match command
    // letters only, not an equal byte inside a parameter or a frame.
    const bool commandLetter = mode_ == Mode::Command;
    std::optional<Answer> answer = Process(byte);
    ApplyFaults(answer, commandLetter, byte);
    // The byte that triggers the hang-up has already been processed and recorded; replies still
    // queued from earlier bytes are lost with it.
    if (hungUp_) {
        output_.clear();
        return;
    }
    // A silent box still runs its state machine, so its memory and settings keep changing although
    // nothing is sent.
    if (answer && !silent_) {
        Queue(*answer, nowUs);
    }
}

// Runs after Process, so a fault changes only what the host hears, not what the box did: a command
// answered with a forced NAK has still taken effect. Faults apply in list order, each to the reply
// the previous one left.
void BoxEngine::ApplyFaults(std::optional<Answer>& answer, bool commandLetter, std::uint8_t byte) {
    for (std::size_t i = 0; i < options_.faults.size(); ++i) {
        const BoxFault& fault = options_.faults[i];
        bool byCommand = false;
        // With atByte 0 the fault is tied to a command letter and acts each time that letter
        // comes. Otherwise it acts once, at the first suitable reply from that byte on: a NoCr
        // fault with atByte 10 stays armed through ACKs until a text line is sent.
        if (fault.atByte == 0) {
            if (!commandLetter || fault.command == 0 ||
                static_cast<std::uint8_t>(fault.command) != byte) {
                continue;
            }
            byCommand = true;
        } else if (fired_[i] || received_ < fault.atByte) {
            continue;
        }
        // Silent and hang-up need no answer to act on.
        if (fault.kind == FaultKind::Silent) {
            silent_ = true;
            fired_[i] = true;
            continue;
        }
        if (fault.kind == FaultKind::HangUp) {
            hungUp_ = true;
            fired_[i] = true;
            continue;
        }
        if (!answer) {
            continue;
        }
        // Worked out anew for each fault, because an earlier Nak fault may have turned a text line
        // into a single byte.
        const bool isAckNak = !answer->line;
        switch (fault.kind) {
        case FaultKind::Nak:
            answer->bytes = std::string(1, static_cast<char>(kNak));
            answer->line = false;
            break;
        case FaultKind::Stray:
            if (!isAckNak) {
                continue;
            }
            answer->bytes = std::string(1, static_cast<char>(fault.strayByte));
            break;
        case FaultKind::Delay:
            answer->delayUs += std::uint64_t{fault.delayMs} * 1000;
            break;
        case FaultKind::NoCr:
            if (isAckNak) {
                continue;
            }
            if (!answer->bytes.empty() && answer->bytes.back() == kCr) {
                answer->bytes.pop_back();
            }
            break;
        case FaultKind::Silent:
        case FaultKind::HangUp:
            break;
        }
        if (!byCommand) {
            fired_[i] = true;
        }
    }
    // Done after the faults, so an ACK that a fault turned into a NAK is not doubled.
    if (options_.doubleAck && answer && !answer->line &&
        answer->bytes == std::string(1, static_cast<char>(kAck))) {
        answer->bytes.push_back(static_cast<char>(kAck));
    }
}

// Each byte is due one character time after the later of the reply's start and the byte queued
// before it. With 96 us per character, two bytes queued at 1000 are due at 1096 and 1192, and one
// queued at 1100 follows at 1288. Due times therefore never decrease along the queue, which
// NextDueUs and TakeDue rely on.
void BoxEngine::Queue(const Answer& answer, std::uint64_t nowUs) {
    const std::uint64_t start = nowUs + answer.delayUs;
    for (const char c : answer.bytes) {
        const std::uint64_t due = std::max(start, lastDueUs_) + charTimeUs_;
        lastDueUs_ = due;
        output_.emplace_back(due, static_cast<std::uint8_t>(c));
    }
}

std::optional<BoxEngine::Answer> BoxEngine::Process(std::uint8_t byte) {
    switch (mode_) {
    case Mode::Command:
        return Command(byte);
    case Mode::Param:
        return ParamDigit(byte);
    case Mode::FrameCount:
        return FrameCountDigit(byte);
    case Mode::FrameData:
        return FrameDataDigit(byte);
    }
    return std::nullopt;
}

std::optional<BoxEngine::Answer> BoxEngine::Command(std::uint8_t byte) {
    const Answer ack{std::string(1, static_cast<char>(kAck))};
    const Answer nak{std::string(1, static_cast<char>(kNak))};
    switch (byte) {
    case 'D':
        return ack;
    case '1':
    case '2':
        return Answer{options_.firmware + kCr, true};
    case 'Q':
        return Answer{options_.crystal + kCr, true};
    case 'U':
        return Answer{StatusLine() + kCr, true};
    case '#':
    case 'S':
    case 'J':
        StartParam(static_cast<char>(byte), 8);
        return ack;
    case 'M':
    case 'E':
    case 'I':
        StartParam(static_cast<char>(byte), 1);
        return ack;
    case 'R':
    case '&':
        StartParam(static_cast<char>(byte), 4);
        return ack;
    case 'W':
        EnterDownload();
        // The target is copied here, so the frames of this write do not depend on the settings for
        // the next one. count_ is used up: another 'W' without a new 'S' expects no frames and
        // stays in command mode.
        writeHalf_ = loadHalf_;
        writeAddress_ = address_;
        writeRemaining_ = count_;
        count_ = 0;
        written_ = 0;
        crcSinceW_ = 0;
        crcCheck_ = CrcCheck::None;
        loadedAny_ = true;
        if (writeRemaining_ > 0) {
            mode_ = Mode::FrameCount;
            paramGot_ = 0;
            paramValue_ = 0;
        }
        return ack;
    case 'V': {
        // Only a failed '&' gives a NAK; with no checksum compared since 'W', the answer is ACK.
        Answer verify = crcCheck_ == CrcCheck::Bad ? nak : ack;
        verify.delayUs = std::uint64_t{options_.verifyDelayMs} * 1000;
        return verify;
    }
    default:
        return nak;
    }
}

void BoxEngine::StartParam(char command, int digits) {
    mode_ = Mode::Param;
    paramCommand_ = command;
    paramDigits_ = digits;
    paramGot_ = 0;
    paramValue_ = 0;
}

// Only the first command of a download stops emulation and preselects the active half. Later ones
// must leave loadHalf_ alone, or '#' after "M2" would undo the choice of half 2.
void BoxEngine::EnterDownload() {
    if (!inDownload_) {
        inDownload_ = true;
        emulating_ = false;
        loadHalf_ = activeHalf_;
    }
}

std::optional<BoxEngine::Answer> BoxEngine::ParamDigit(std::uint8_t byte) {
    const Answer ack{std::string(1, static_cast<char>(kAck))};
    const Answer nak{std::string(1, static_cast<char>(kNak))};
    const std::optional<std::uint32_t> digit = HexDigit(byte);
    // The offending byte is used up by the refusal; it is not tried as a command letter.
    if (!digit) {
        mode_ = Mode::Command;
        return nak;
    }
    // Digits arrive highest first: "00000100" builds up to 256. Eight of them fill 32 bits
    // exactly.
    paramValue_ = (paramValue_ << 4) | *digit;
    if (++paramGot_ < paramDigits_) {
        return ack;
    }
    mode_ = Mode::Command;
    // Every digit but the last is ACKed on its own; the last one's reply is the verdict on the
    // whole value.
    return FinishParam() ? ack : nak;
}

// The parameter is complete: check it and take it over. False refuses it.
bool BoxEngine::FinishParam() {
    const std::uint32_t v = paramValue_;
    switch (paramCommand_) {
    case '#':
        // '#' and 'S' each check against the value the other left, so they may come in either
        // order. The sum is taken in 64 bits because v can be as large as FFFFFFFF and would wrap
        // in 32. A refusal comes before EnterDownload and leaves the state as it was.
        if (std::uint64_t{v} + count_ > kHalfSize) {
            return false;
        }
        EnterDownload();
        address_ = v;
        return true;
    case 'S':
        if (v > kHalfSize || std::uint64_t{address_} + v > kHalfSize) {
            return false;
        }
        EnterDownload();
        count_ = v;
        return true;
    case 'M':
        if (v != 1 && v != 2) {
            return false;
        }
        EnterDownload();
        // Must follow EnterDownload, which may have just set loadHalf_ to the active half.
        loadHalf_ = static_cast<int>(v);
        return true;
    case 'E':
        if (v < 1 || v > 6) {
            return false;
        }
        EnterDownload();
        eprom_ = v;
        return true;
    case 'I':
        if (v != 1 && v != 2) {
            return false;
        }
        // Switches halves at once, ending the download and dropping a reset held back for 'J'.
        activeHalf_ = static_cast<int>(v);
        loadHalf_ = activeHalf_;
        inDownload_ = false;
        pendingReset_.reset();
        return true;
    case 'R':
        // During a download the reset is held until 'J', and a second 'R' replaces the first;
        // otherwise it is recorded immediately.
        if (inDownload_) {
            pendingReset_ = v;
        } else {
            resets_.push_back(v);
        }
        return true;
    case '&': {
        EnterDownload();
        const bool good = v == crcSinceW_;
        crcCheck_ = good ? CrcCheck::Good : CrcCheck::Bad;
        return good;
    }
    case 'J':
        // The loaded half becomes active before the held reset is recorded and emulation starts.
        // Without a download the active half stays.
        if (inDownload_) {
            activeHalf_ = loadHalf_;
            inDownload_ = false;
        }
        if (pendingReset_) {
            resets_.push_back(*pendingReset_);
            pendingReset_.reset();
        }
        startAddress_ = v;
        emulating_ = true;
        return true;
    default:
        return false;
    }
}

// Count digits get no reply unless they are refused, since a frame is answered once, as a whole.
// "80" is accepted; "00" and "81" end the write with a NAK.
std::optional<BoxEngine::Answer> BoxEngine::FrameCountDigit(std::uint8_t byte) {
    const std::optional<std::uint32_t> digit = HexDigit(byte);
    if (!digit) {
        EndWrite();
        return Answer{std::string(1, static_cast<char>(kNak))};
    }
    paramValue_ = (paramValue_ << 4) | *digit;
    if (++paramGot_ < 2) {
        return std::nullopt;
    }
    if (paramValue_ == 0 || paramValue_ > kMaxFrameBytes) {
        EndWrite();
        return Answer{std::string(1, static_cast<char>(kNak))};
    }
    frameCount_ = paramValue_;
    frameDigits_ = 0;
    // A frame longer than what 'S' left is still read to its end, then NAKed.
    frameBad_ = frameCount_ > writeRemaining_;
    mode_ = Mode::FrameData;
    return std::nullopt;
}

std::optional<BoxEngine::Answer> BoxEngine::FrameDataDigit(std::uint8_t byte) {
    const std::optional<std::uint32_t> digit = HexDigit(byte);
    if (!digit) {
        // Counting goes on after a bad digit, so the rest of the frame is swallowed instead of
        // being read as commands.
        frameBad_ = true;
    } else if (!frameBad_) {
        // Two digits make one byte, high half first: '3' stores 30 hex and 'A' completes it to 3A.
        // The first digit overwrites what an earlier frame left in the slot.
        std::uint8_t& slot = frame_[frameDigits_ / 2];
        slot = (frameDigits_ % 2 == 0) ? static_cast<std::uint8_t>(*digit << 4)
                                       : static_cast<std::uint8_t>(slot | *digit);
    }
    if (++frameDigits_ < 2 * frameCount_) {
        return std::nullopt;
    }
    // A bad frame never reaches StoreFrame, so neither sram_ nor the checksum sees any of it.
    if (frameBad_ || !StoreFrame()) {
        EndWrite();
        return Answer{std::string(1, static_cast<char>(kNak))};
    }
    // The announced count decides when the write is over: 320 bytes may come as frames of 128, 128
    // and 64, and the byte after the last is a command again.
    if (writeRemaining_ == 0) {
        mode_ = Mode::Command;
    } else {
        mode_ = Mode::FrameCount;
        paramGot_ = 0;
        paramValue_ = 0;
    }
    return Answer{std::string(1, static_cast<char>(kAck))};
}

bool BoxEngine::StoreFrame() {
    // 'S' and '#' were checked against the half's end, and the frame against
    // the remaining count, so this cannot fail; checked again all the same
    // because a write past the half would corrupt the other one.
    const std::size_t offset = std::size_t(writeHalf_ - 1) * kHalfSize + writeAddress_ + written_;
    if (std::size_t{writeAddress_} + written_ + frameCount_ > kHalfSize) {
        return false;
    }
    for (std::uint32_t i = 0; i < frameCount_; ++i) {
        sram_[offset + i] = frame_[i];
        // The checksum carries on from frame to frame, so '&' covers all bytes stored since 'W'.
        crcSinceW_ = Crc16Update(frame_[i], crcSinceW_);
    }
    written_ += frameCount_;
    writeRemaining_ -= frameCount_;
    return true;
}

// Frames stored before the failure stay in sram_ and in written_; going on takes a new 'S' and
// 'W'.
void BoxEngine::EndWrite() {
    writeRemaining_ = 0;
    mode_ = Mode::Command;
}

// Resets the parser and the download settings but keeps sram_, the active half and the record of
// the last write. Fault state stays too, so a box that is silent or has hung up remains so.
void BoxEngine::DtrReset() {
    mode_ = Mode::Command;
    paramCommand_ = 0;
    paramDigits_ = 0;
    paramGot_ = 0;
    paramValue_ = 0;
    address_ = 0;
    count_ = 0;
    eprom_ = 0;
    startAddress_ = 0;
    loadHalf_ = activeHalf_;
    emulating_ = false;
    inDownload_ = false;
    pendingReset_.reset();
    crcCheck_ = CrcCheck::None;
    writeRemaining_ = 0;
    DropOutput();
}

std::optional<std::uint64_t> BoxEngine::NextDueUs() const {
    if (output_.empty()) {
        return std::nullopt;
    }
    return output_.front().first;
}

std::string BoxEngine::TakeDue(std::uint64_t nowUs) {
    std::string due;
    // A byte due exactly at nowUs is included. The loop may stop at the first later one because
    // the queue is in time order.
    while (!output_.empty() && output_.front().first <= nowUs) {
        due.push_back(static_cast<char>(output_.front().second));
        output_.pop_front();
    }
    return due;
}

void BoxEngine::DropOutput() noexcept {
    output_.clear();
    // Nothing queued any more, so nothing for later answers to wait behind.
    lastDueUs_ = 0;
}

// Only the first caller gets true, so two users cannot both take the same engine.
bool BoxEngine::Attach() noexcept {
    if (attached_) {
        return false;
    }
    attached_ = true;
    return true;
}

// A view into sram_, not a copy: later frames show through it, and it must not outlive the engine.
// Values other than 2 select the first half.
std::span<const std::uint8_t> BoxEngine::Half(int half) const noexcept {
    const std::size_t start = half == 2 ? kHalfSize : 0;
    return std::span<const std::uint8_t>(sram_).subspan(start, kHalfSize);
}

// A configured status text replaces the computed one entirely. Otherwise the byte count and
// address come from the last 'W', so after a broken write it counts just the frames that were
// stored.
std::string BoxEngine::StatusLine() const {
    if (options_.status) {
        return *options_.status;
    }
    std::string line = "Half " + std::to_string(activeHalf_) + " active, emulation " +
                       (emulating_ ? "on" : "off") + ", ";
    if (!loadedAny_) {
        return line + "nothing loaded";
    }
    return line + std::to_string(written_) + " bytes at " + HexDigits(writeAddress_, 4) +
           " in half " + std::to_string(writeHalf_);
}

} // namespace marbek::sim
