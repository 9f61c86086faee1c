/*
 * Builds the hex text a host sends to the box, from single values to frames and whole downloads,
 * and counts the ACKs a download should earn.
 */
#include "BoxTalk.h"

#include "core/Crc16.h"

#include <cstdio>
#include <span>

namespace marbek::sim::test {

std::string Hex(std::uint32_t value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, static_cast<unsigned>(value));
    return text;
}

std::string Frame(std::string_view bytes) {
    std::string frame = Hex(static_cast<std::uint32_t>(bytes.size()), 2);
    for (const char c : bytes) {
        frame += Hex(static_cast<std::uint8_t>(c), 2);
    }
    return frame;
}

std::string Download(std::uint32_t address, int half, std::string_view data) {
    std::string text = "#" + Hex(address, 8) + "M" + Hex(static_cast<std::uint32_t>(half), 1) +
                       "E6" + "S" + Hex(static_cast<std::uint32_t>(data.size()), 8) + "W";
    for (std::size_t at = 0; at < data.size(); at += 128) {
        text += Frame(data.substr(at, 128));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    return text + "&" + Hex(Crc16Of(std::span(bytes, data.size())), 4);
}

std::string DownloadAnswers(std::size_t dataSize) {
    // Rounds up, so 128 bytes give one frame, 129 give two and none give zero.
    const std::size_t frames = (dataSize + 127) / 128;
    // In order: "#", "M", "E", "S", "W", the frames, then "&" with its four digits.
    return Acks(9 + 2 + 2 + 9 + 1 + frames + 5);
}

} // namespace marbek::sim::test
