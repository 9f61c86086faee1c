#pragma once

#include "link/Status.h"

#include <ostream>

namespace marbek {

// How a failed expectation shows a status: as the line a user would see,
// "Error COMPORT: [0x60200211] - Receive NACK.", not as its raw bytes.
inline void PrintTo(Status code, std::ostream* out) {
    *out << ResultLine(code);
}

} // namespace marbek
