#include "Link.h"

namespace marbek {

std::string DeviceNameFor(const std::string& portBoxText) {
#ifdef _WIN32
    return "\\\\.\\" + portBoxText;
#else
    return portBoxText;
#endif
}

} // namespace marbek
