#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marbek {

// A status code: 0 is success; 0x60200000..0x602FFFFF are link and protocol
// codes; every other value is a system error number.
using Status = std::uint32_t;

inline constexpr Status STATUS_OK = 0;
inline constexpr Status STATUS_NO_INTERFACE = 0x60200007; // no entry of the port list chosen
inline constexpr Status STATUS_WRONG_MEMORY_AREA =
    0x60200008;                                      // image not loaded, or outside the buffer
inline constexpr Status STATUS_NO_PORT = 0x60200200; // no port object
inline constexpr Status STATUS_OPEN_FAILED = 0x60200201;
inline constexpr Status STATUS_CLOSE_FAILED = 0x60200202;
inline constexpr Status STATUS_ACK_TIMEOUT = 0x60200210;  // no answer byte within the wait
inline constexpr Status STATUS_NAK = 0x60200211;          // the box refused
inline constexpr Status STATUS_NOT_ACK = 0x60200212;      // a byte other than ACK and NAK
inline constexpr Status STATUS_RX_TIMEOUT = 0x60200213;   // named in the table; returned by nothing
inline constexpr Status STATUS_REPLY_FAILED = 0x60200214; // a reply byte did not arrive, or no CR
inline constexpr Status STATUS_BAD_PARAMETER =
    0x60200220; // a value needs more digits than its command has

// True for the link and protocol code range 0x60200000..0x602FFFFF.
[[nodiscard]] bool IsLinkStatus(Status code) noexcept;

// The text of a link or protocol code; "Text not supported" for a code
// without one (STATUS_REPLY_FAILED among them).
[[nodiscard]] std::string StatusText(Status code);

// The system's text for an error number (Linux: errno values, strerror;
// Windows: Win32 error codes, FormatMessage), or empty when it has none.
[[nodiscard]] std::string WinErrorText(std::uint32_t code);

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
