#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marbek::sim {

// What a fault does to the box's answers. Faults act on the wire only: the
// box's state (SRAM, parameters, emulation) advances exactly as it would
// without them, so a test sees what the host does when an answer is lost or
// garbled, not a different box.
enum class FaultKind {
    Nak,    // NAK instead of the answer (also instead of a whole query reply)
    Silent, // no answer at all from the trigger on, for good
    Stray,  // the stray byte instead of an ACK or NAK
    Delay,  // the answer comes delayMs later (later answers queue behind it)
    NoCr,   // a query reply without its closing CR
    HangUp, // the line goes dead after the trigger byte: input is ignored,
            // queued answers are dropped, the port reports a vanished device
};

// One fault and its trigger.
//
// Trigger by position: atByte = n (counting received bytes from 1 since the
// engine was made). The fault arms at byte n and fires once, on the first
// answer produced from byte n on that it can act on: Nak and Delay on any
// answer, Stray on an ACK or NAK, NoCr on a query reply. So a fault at a byte
// inside a data frame acts on that frame's single answer. Silent acts on byte
// n and everything after; HangUp right after byte n was taken in.
//
// Trigger by command: atByte = 0 and command = the command letter ('D', 'U',
// 'V', ...). The fault fires on the answer to that letter every time the
// letter arrives in command mode (for Silent and HangUp: the first time).
struct BoxFault {
    FaultKind kind = FaultKind::Nak;
    std::uint64_t atByte = 0;
    char command = 0;
    std::uint32_t delayMs = 0;     // Delay only
    std::uint8_t strayByte = 0x41; // Stray only
};

// Firmware line of "1" and "2": 4 name, 11 date, 8 time, 8 version.
inline constexpr const char* kDefaultFirmware = "ORBADec 15 202612:00:00V1.0    ";
inline constexpr const char* kDefaultCrystal = "24.000 MHz";
inline constexpr std::uint32_t kDefaultVerifyDelayMs = 500;

// Everything that makes one simulated box differ from another. The texts are
// sent as given followed by CR; they should not hold a CR themselves (the host
// would take the reply to end there).
struct BoxOptions {
    std::string firmware = kDefaultFirmware;
    std::string crystal = kDefaultCrystal;
    // The status line of "U"; when empty the box describes its own state.
    std::optional<std::string> status{};
    // How long "V" takes before its ACK or NAK.
    std::uint32_t verifyDelayMs = kDefaultVerifyDelayMs;
    // Emulate the line speed: each character, in either direction, takes
    // 11 bit times (8N2 with its start bit) at baudRate. Off: bytes are
    // instantaneous and answers are due the moment they are made.
    bool pace = false;
    std::uint32_t baudRate = 115200;
    std::vector<BoxFault> faults{};
    // Answer every ACK twice (after the faults): the second ACK is then
    // waiting, unasked, when the host sends its next character.
    bool doubleAck = false;
};

} // namespace marbek::sim
