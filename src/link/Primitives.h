#pragma once

#include "Link.h"
#include "Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace marbek {

inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kReplyEnd = 0x0D; // a query reply ends at CR

// Waits of the long acknowledged character: 60 looks, 100 ms apart.
inline constexpr std::uint32_t kPollCount = 60;
inline constexpr std::uint32_t kPollPauseMs = 100;
// Wait for each byte of a query reply.
inline constexpr std::uint32_t kReplyByteMs = 100;
// A reply without CR ends after this many characters.
inline constexpr std::size_t kMaxReplyChars = 255;

// The exchanges every dialogue is built from. Each returns a status code,
// STATUS_NO_PORT first when link.port is nullptr. A dialogue calls OpenPort
// first and ClosePort last, also after a failure, and stops at the first
// exchange that does not return STATUS_OK.
//
// Only the four waits named below become codes. Any other failure of the port
// (a write that does not complete, a device that vanished, the device name of
// an open port changed) leaves as PortError, for the dialogue to report.

// How OpenPort ended: its status and, for STATUS_OPEN_FAILED, the port's
// own text of why ("Permission denied"), for a line that quotes it.
struct [[nodiscard]] PortOpening {
    Status status = STATUS_OK;
    std::string whyNot;
};

// Sets the line (115200 8N2, no handshaking) and timeouts and opens the
// port, which was made for the device of link.choice.
// STATUS_NO_INTERFACE when no port box entry is chosen (the port is not
// touched); STATUS_OPEN_FAILED when the device does not open.
[[nodiscard]] PortOpening OpenPort(Link& link);

// Closes the port; STATUS_OK when it was not open. STATUS_CLOSE_FAILED when
// closing fails.
[[nodiscard]] Status ClosePort(Link& link);

// Every exchange that writes first drops what the box sent unasked
// (ComPort::DiscardInput), so that the answer read is the answer to what
// was just written.

// Sends one character and waits up to ackTimeout for the answer byte:
// ACK -> STATUS_OK, NAK -> STATUS_NAK, no byte -> STATUS_ACK_TIMEOUT, any
// other byte (0x00 included) -> STATUS_NOT_ACK.
[[nodiscard]] Status SendCharAck(Link& link, char c);

// Writes a whole frame at once; one answer byte for all of it, as SendCharAck.
[[nodiscard]] Status SendFrameAck(Link& link, std::string_view frame);

// Sends each character with SendCharAck; the first failure ends the command
// and is its result; the rest is not sent. An empty command sends nothing.
[[nodiscard]] Status SendCommand(Link& link, std::string_view command);

// Sends letter and then value as exactly `digits` upper-case hexadecimal
// digits, with SendCommand. STATUS_BAD_PARAMETER, and nothing sent, when
// value is negative or needs more digits: the box would read the extra
// digits as commands of their own.
[[nodiscard]] Status SendParamCommand(Link& link, char letter, std::int64_t value, int digits);

// Sends one character whose answer may take about six seconds: looks for it
// 60 times, 100 ms apart. No answer, or 0x00 -> STATUS_ACK_TIMEOUT.
[[nodiscard]] Status SendCharPollAck(Link& link, char c);

// Sends the first character of command (no ACK is read) and reads the reply
// up to and including its CR, each byte within 100 ms of the one before.
// On success reply holds the whole line with the CR. STATUS_REPLY_FAILED when
// a byte does not arrive in time or 255 characters come without a CR; reply
// then keeps what it held.
[[nodiscard]] Status QueryReply(Link& link, std::string_view command, std::string& reply);

} // namespace marbek
