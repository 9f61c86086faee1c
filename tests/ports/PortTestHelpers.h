#pragma once

#include "link/ComPort.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace marbek::test {

// The text of the PortError that f throws, or "(no PortError)".
inline std::string PortErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const PortError& e) {
        return e.what();
    }
    return "(no PortError)";
}

// Bytes as they go on the wire, from their values.
inline std::string Wire(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes) {
        out.push_back(static_cast<char>(b));
    }
    return out;
}

} // namespace marbek::test
