#include "link/Link.h"

namespace marbek {

// A serial device's path and a network port's address are opened as they
// are written.
std::string DeviceNameFor(const std::string& portBoxText) {
    return portBoxText;
}

} // namespace marbek
