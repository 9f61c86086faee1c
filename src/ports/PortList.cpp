#include "ports/PortList.h"

#include <QtSerialPort/QSerialPortInfo>

#include <algorithm>

namespace marbek {

std::vector<std::string> ListSerialPorts() {
    std::vector<std::string> paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        paths.push_back(info.systemLocation().toLocal8Bit().toStdString());
    }
    std::sort(paths.begin(), paths.end());
    // The port box offers each device once, whatever the system's listing holds.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

} // namespace marbek
