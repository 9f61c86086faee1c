#pragma once

#include "sim/BoxEngine.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace marbek::sim::test {

inline const std::string kAck(1, '\x06');
inline const std::string kNak(1, '\x15');

// n ACKs in a row.
inline std::string Acks(std::size_t n) {
    return std::string(n, '\x06');
}

// Feeds the bytes to the box at nowUs, one by one, and returns what it
// answered that is due by then.
inline std::string Talk(BoxEngine& box, std::string_view bytes, std::uint64_t nowUs = 0) {
    for (const char c : bytes) {
        box.Receive(static_cast<std::uint8_t>(c), nowUs);
    }
    return box.TakeDue(nowUs);
}

// Feeds the bytes at nowUs and returns every answer, however late it is due.
inline std::string TalkAll(BoxEngine& box, std::string_view bytes, std::uint64_t nowUs = 0) {
    for (const char c : bytes) {
        box.Receive(static_cast<std::uint8_t>(c), nowUs);
    }
    return box.TakeDue(UINT64_MAX);
}

// A data frame: count and bytes as upper-case hex.
std::string Frame(std::string_view bytes);

// A whole download as the host sends it: "#", "M", "E", "S", "W", frames of
// up to 128 bytes, "&" with the data's CRC-16/ARC.
std::string Download(std::uint32_t address, int half, std::string_view data);

// The answers a well-behaved box gives to Download: one ACK per command
// character and one per frame.
std::string DownloadAnswers(std::size_t dataSize);

// A value as upper-case hex of the given width.
std::string Hex(std::uint32_t value, int width);

} // namespace marbek::sim::test
