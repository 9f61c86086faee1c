#include "Status.h"

#include "core/Digits.h"

#include <array>
#include <string_view>
#include <utility>

namespace marbek {
namespace {

constexpr std::string_view kNoText = "Text not supported";

// The table by number: it holds codes that have no name of their own.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 30> kTexts{{
    {0x60200000, "Function not supported by driver."},
    {0x60200001, "Command not supported by driver."},
    {0x60200002, "Connection not supported (NULL-Pointer)."},
    {0x60200003, "Target buffer to small for copy data."},
    {0x60200004, "Source buffer to large for copy data."},
    {0x60200005, "Invalid buffer size."},
    {0x60200006, "Timeout while receive answer-back."},
    {StatusNumber(STATUS_NO_INTERFACE), "Interface not available!."},
    {StatusNumber(STATUS_WRONG_MEMORY_AREA), "Wrong_memory_area."},
    {0x60200009, "No ASCII data available to send."},
    {0x6020000A, "ASCII buffer to small."},
    {0x6020000B, "No ASCII data receive."},
    {0x6020000C, "Length ASCII string odd."},
    {0x6020000D, "ASCII string not NULL-Terminated."},
    {0x6020000E, "Length ASCII-HEX string to small."},
    {0x6020000F, "Found invalid character for convert to ASCII-HEX."},
    {0x60200010, "Length ASCII string not equal value of size in header."},
    {0x60200011, "No binary data available to send."},
    {0x60200012, "Binary buffer to small."},
    {0x60200013, "Invalid count of selected binary data."},
    {0x60200014, "No binary data receive."},
    {0x60200015, "Found invalid checksum."},
    {StatusNumber(STATUS_NO_PORT), "Class ClComport not available (NULL-Pointer)."},
    {StatusNumber(STATUS_OPEN_FAILED), "Failure open COM-Port."},
    {StatusNumber(STATUS_CLOSE_FAILED), "Failure close COM-Port."},
    {StatusNumber(STATUS_ACK_TIMEOUT), "Timeout while receive ACK/NACK."},
    {StatusNumber(STATUS_NAK), "Receive NACK."},
    {StatusNumber(STATUS_NOT_ACK), "Receive other character as ACK/NACK."},
    {StatusNumber(STATUS_RX_TIMEOUT), "Receive Timeout."},
    {StatusNumber(STATUS_BAD_PARAMETER), "Parameter does not fit the command."},
}};

// Removes every character at or below 0x20 from both ends.
std::string Trim(std::string text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // blanks and be cut off.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    // Stopping at first keeps a text of blanks alone from being counted down past its start; it
    // becomes empty.
    while (last > first && isSpace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::string Bracketed(Status code, bool link) {
    const std::uint32_t number = StatusNumber(code);
    return "[" + (link ? HexText(number, 8) : std::to_string(number)) + "] - ";
}

} // namespace

bool IsLinkStatus(Status code) noexcept {
    return (StatusNumber(code) >> 20) == 0x602;
}

std::string StatusText(Status code) {
    for (const auto& [number, text] : kTexts) {
        if (number == StatusNumber(code)) {
            return std::string(text);
        }
    }
    return std::string(kNoText);
}

std::string ResultLine(Status code, bool showCode) {
    if (code == STATUS_OK) {
        return "ok";
    }
    const bool link = IsLinkStatus(code);
    std::string text = showCode ? Bracketed(code, link) : std::string();
    text += link ? StatusText(code) : WinErrorText(StatusNumber(code));
    if (text.empty()) {
        text = Bracketed(code, link) + std::string(kNoText);
    }
    return std::string(link ? kLinkErrorPrefix : kSystemErrorPrefix) + Trim(std::move(text));
}

std::string PortErrorLine(const std::string& portErrorText) {
    return std::string(kLinkErrorPrefix) + Trim(portErrorText);
}

} // namespace marbek
