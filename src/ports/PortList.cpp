/*
 * Reduces the detailed device list to its paths, keeping its order and length.
 */
#include "ports/PortList.h"

namespace marbek {

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> paths;
    for (const SerialPortDetails& port : ListSerialPortDetails()) {
        paths.push_back(port.device);
    }
    return paths;
}

} // namespace marbek
