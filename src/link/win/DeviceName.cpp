#include "link/Link.h"

namespace marbek {

std::string DeviceNameFor(const std::string& portBoxText) {
    // A network port's text (rfc2217://HOST:PORT) is an address, no device.
    if (portBoxText.find("://") != std::string::npos) {
        return portBoxText;
    }
    // A text that names the device this way already (\\.\COM12) stays as it is.
    if (portBoxText.starts_with(kWindowsDevicePrefix)) {
        return portBoxText;
    }
    return std::string(kWindowsDevicePrefix) + portBoxText;
}

} // namespace marbek
