#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marbek {

// A status code: how a link primitive or a dialogue step ended. Its number is
// 0 for success, 0x60200000..0x602FFFFF for the link and protocol codes, and
// any other number is a system error number (errno here, a Win32 error code
// on Windows).
//
// A type of its own, so that a byte count, a bool or a reader's result
// cannot pass for a status, nor a status for a number: a system error number
// becomes a Status only through SystemErrorStatus, and a Status becomes its
// number only through StatusNumber, where a line shows it. The underlying
// type is fixed, so every 32-bit number is a valid Status, also one that
// has no name below.
enum class Status : std::uint32_t {
    STATUS_OK = 0,
    STATUS_NO_INTERFACE = 0x60200007,      // no entry of the port list chosen
    STATUS_WRONG_MEMORY_AREA = 0x60200008, // image not loaded, or outside the buffer
    STATUS_NO_PORT = 0x60200200,           // no port object
    STATUS_OPEN_FAILED = 0x60200201,
    STATUS_CLOSE_FAILED = 0x60200202,
    STATUS_ACK_TIMEOUT = 0x60200210,   // no answer byte within the wait
    STATUS_NAK = 0x60200211,           // the box refused
    STATUS_NOT_ACK = 0x60200212,       // a byte other than ACK and NAK
    STATUS_RX_TIMEOUT = 0x60200213,    // named in the table; returned by nothing
    STATUS_REPLY_FAILED = 0x60200214,  // a reply byte did not arrive, or no CR
    STATUS_BAD_PARAMETER = 0x60200220, // a value needs more digits than its command has
};

// The codes by their own names (STATUS_NAK), as every caller spells them.
using enum Status;

// The status for a system error number (errno, or a Win32 error code).
// The number is kept as it is: 0 is no error, STATUS_OK.
[[nodiscard]] constexpr Status SystemErrorStatus(std::uint32_t systemError) noexcept {
    return static_cast<Status>(systemError);
}

// The number of a status, for the places that show it: the bracketed code
// of ResultLine and the lookups of its text.
[[nodiscard]] constexpr std::uint32_t StatusNumber(Status code) noexcept {
    return static_cast<std::uint32_t>(code);
}

// True for the link and protocol code range 0x60200000..0x602FFFFF.
[[nodiscard]] bool IsLinkStatus(Status code) noexcept;

// The text of a link or protocol code; "Text not supported" for a code
// without one (STATUS_REPLY_FAILED among them).
[[nodiscard]] std::string StatusText(Status code);

// The system's text for an error number (Linux: errno values, strerror;
// Windows: Win32 error codes, FormatMessage), or empty when it has none.
[[nodiscard]] std::string WinErrorText(std::uint32_t systemError);

// The one line a dialogue shows for a status: "ok" for 0;
// "Error COMPORT: [0x60200210] - Timeout while receive ACK/NACK." for a link
// code; "Error WIN: [5] - <system text>" for a system error number.
// showCode = false leaves out the bracketed code.
[[nodiscard]] std::string ResultLine(Status code, bool showCode = true);

// The line for a failure of the port itself: "Error COMPORT: " and the
// port's own error text.
[[nodiscard]] std::string PortErrorLine(const std::string& portErrorText);

// How the failure lines above begin: a link or port failure, a system error.
inline constexpr std::string_view kLinkErrorPrefix = "Error COMPORT: ";
inline constexpr std::string_view kSystemErrorPrefix = "Error WIN: ";

} // namespace marbek
