#include "Link.h"

namespace marbek {

std::string DeviceNameFor(const std::string& portBoxText) {
#ifdef _WIN32
    // A network port's text (rfc2217://HOST:PORT) is an address, no device.
    if (portBoxText.find("://") != std::string::npos) {
        return portBoxText;
    }
    return "\\\\.\\" + portBoxText;
#else
    return portBoxText;
#endif
}

} // namespace marbek
