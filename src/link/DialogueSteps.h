#pragma once

#include "ComPort.h"
#include "Status.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace marbek {

// Runs the steps of a dialogue. A failure of the port itself (a write that
// does not complete, a vanished device, a missing DTR line) ends them with
// the one line that names it, so that the dialogue still reaches its closing
// step. `line` writes a line wherever the dialogue writes its lines.
template <typename LineFn, typename Steps>
void RunGuarded(const LineFn& line, Steps&& steps) {
    try {
        steps();
    } catch (const PortError& e) {
        line(PortErrorLine(e.what()));
    }
}

// A parameter as upper-case hexadecimal digits, zero-padded to at least
// `width` digits; a negative value is written as its 64-bit two's complement.
[[nodiscard]] inline std::string HexParam(std::int64_t value, int width) {
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", width,
                  static_cast<unsigned long long>(static_cast<std::uint64_t>(value)));
    return text;
}

} // namespace marbek
