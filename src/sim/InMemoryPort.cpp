/*
 * Carries bytes between a caller and a BoxEngine, turning the clock's millisecond ticks into the
 * microsecond times the engine expects. Writes pass through Deliver into the engine one byte at a
 * time. Reads pass through ReadOne, which pumps due answers into input_ and, when that is empty,
 * sleeps the clock towards the next due time. NowUs supplies the time for both directions, so
 * reads and writes share one time line.
 */
#include "sim/InMemoryPort.h"

#include <algorithm>

namespace marbek::sim {

using marbek::PortError;
using marbek::PortTimeout;

InMemoryPort::InMemoryPort(BoxEngine& box, marbek::Clock& clock, std::string deviceName)
    : box_(box), clock_(clock), deviceName_(std::move(deviceName)) {}

InMemoryPort::~InMemoryPort() {
    if (open_) {
        box_.Detach();
    }
}

void InMemoryPort::RequireOpen() const {
    if (!open_) {
        throw PortError("port not open");
    }
    if (box_.HungUp()) {
        throw PortError("device disconnected");
    }
}

// The first call only sets the base; later calls add the ticks passed since the previous one, so a
// tick going from 0xFFFFFFFF to 4 adds 5 ms. Two calls must be less than 2^32 ms apart, or a whole
// wrap is lost. The result never falls below aheadUs_.
std::uint64_t InMemoryPort::NowUs() {
    const std::uint32_t tick = clock_.TickMs();
    if (!ticking_) {
        ticking_ = true;
        clockMs_ = tick;
    } else {
        // Unsigned difference: correct across the 32-bit wrap of the ticks.
        clockMs_ += static_cast<std::uint32_t>(tick - lastTick_);
    }
    lastTick_ = tick;
    return std::max(clockMs_ * 1000, aheadUs_);
}

void InMemoryPort::Pump(std::uint64_t nowUs) {
    for (const char c : box_.TakeDue(nowUs)) {
        input_.push_back(static_cast<std::uint8_t>(c));
    }
}

void InMemoryPort::Open() {
    if (box_.HungUp()) {
        throw PortError("device disconnected");
    }
    if (open_) {
        return;
    }
    if (deviceName_.empty()) {
        throw PortError("no device name");
    }
    if (!box_.Attach()) {
        throw PortError("device busy");
    }
    open_ = true;
    input_.clear();
    // Answers left in the engine from an earlier session would otherwise be read as replies to
    // this one.
    box_.DropOutput();
    dtrActive_ = true;
}

void InMemoryPort::Close() {
    if (!open_) {
        return;
    }
    // The DTR check comes before Detach, while this port still holds the box.
    if (!box_.HungUp()) {
        ResetIfDtrLongLow();
    }
    dtrActive_ = true;
    open_ = false;
    box_.Detach();
    if (box_.HungUp()) {
        throw PortError("device disconnected");
    }
}

void InMemoryPort::Deliver(std::string_view bytes) {
    RequireOpen();
    const std::uint64_t charUs = box_.CharTimeUs();
    for (const char c : bytes) {
        // A hang-up in the middle of a string leaves the remaining bytes undelivered; the check
        // after the loop reports it.
        if (box_.HungUp()) {
            break;
        }
        std::uint64_t at = NowUs();
        // With charUs at 96, two bytes written at 1000 us on an idle line arrive at 1096 and 1192.
        if (charUs > 0) {
            // The byte is in the box once its last stop bit is, behind the
            // bytes written before it.
            txFreeUs_ = std::max(txFreeUs_, at) + charUs;
            at = txFreeUs_;
        }
        box_.Receive(static_cast<std::uint8_t>(c), at);
    }
    if (box_.HungUp()) {
        throw PortError("device disconnected");
    }
}

void InMemoryPort::WriteChar(char c) {
    Deliver(std::string_view(&c, 1));
}

void InMemoryPort::WriteString(std::string_view text) {
    Deliver(text);
}

void InMemoryPort::WaitForReadCompletion() {
    // Reads complete before they return; nothing is ever outstanding.
    RequireOpen();
}

std::uint8_t InMemoryPort::ReadOne(std::uint32_t waitMs) {
    RequireOpen();
    std::uint64_t now = NowUs();
    Pump(now);
    if (input_.empty()) {
        const std::optional<std::uint64_t> next = box_.NextDueUs();
        // A byte due exactly at the end of the wait still counts as in time.
        if (!next || *next > now + std::uint64_t{waitMs} * 1000) {
            clock_.SleepMs(waitMs);
            (void)NowUs();
            throw PortTimeout("no byte within " + std::to_string(waitMs) + " ms");
        }
        // Sleep the whole milliseconds; the rest is taken by running ahead of
        // the clock by less than one millisecond (measured from the clock,
        // so that running ahead never adds up).
        const std::uint64_t clockUs = clockMs_ * 1000;
        if (*next > clockUs) {
            const std::uint64_t wholeMs = (*next - clockUs) / 1000;
            if (wholeMs > 0) {
                clock_.SleepMs(static_cast<std::uint32_t>(wholeMs));
            }
        }
        // With the clock at 5000 us and a byte due at 7300, the sleep takes 2 ms and aheadUs_
        // becomes 7300, which NowUs returns until the clock passes it. Pumping up to at least
        // *next guarantees that input_ is not empty below.
        now = NowUs();
        aheadUs_ = std::max(aheadUs_, *next);
        Pump(std::max(now, *next));
    }
    const std::uint8_t byte = input_.front();
    input_.pop_front();
    return byte;
}

std::uint8_t InMemoryPort::ReadChar() {
    return ReadOne(timeouts_.readConstant);
}

std::string InMemoryPort::ReadUntil(char terminator, std::size_t maxLength) {
    RequireOpen();
    std::string line;
    // The terminator is kept in the result. A timeout leaves by exception, and the bytes already
    // taken are not put back.
    while (line.size() < maxLength) {
        const std::uint8_t byte = ReadOne(timeouts_.readConstant);
        line.push_back(static_cast<char>(byte));
        if (static_cast<char>(byte) == terminator) {
            break;
        }
    }
    return line;
}

std::size_t InMemoryPort::InputCount() {
    RequireOpen();
    Pump(NowUs());
    return input_.size();
}

void InMemoryPort::ClearDTR() {
    RequireOpen();
    const std::uint64_t nowMs = NowUs() / 1000;
    // Repeated calls keep the first low time, so the pulse is measured from its start.
    if (dtrActive_) {
        dtrActive_ = false;
        dtrLowSinceMs_ = nowMs;
    }
    dtrLog_.push_back({false, nowMs});
}

void InMemoryPort::SetDTR() {
    RequireOpen();
    // Must run before dtrActive_ is set, since it returns at once when DTR is active.
    ResetIfDtrLongLow();
    dtrActive_ = true;
    dtrLog_.push_back({true, NowUs() / 1000});
}

void InMemoryPort::ResetIfDtrLongLow() {
    if (dtrActive_) {
        return;
    }
    const std::uint64_t now = NowUs();
    if (now / 1000 - dtrLowSinceMs_ >= kDtrResetMs) {
        // What arrived before the reset is already in the input queue.
        Pump(now);
        box_.DtrReset();
    }
    dtrActive_ = true;
}

} // namespace marbek::sim
