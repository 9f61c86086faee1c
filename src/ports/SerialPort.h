#pragma once

#include "link/ComPort.h"

#include <memory>
#include <string>

namespace marbek {

// A closed port for a serial device of this system, made for device: the
// termios port (posix/TermiosComPort.h), or on Windows the Win32 COM port
// (win/Win32ComPort.h). The device is looked at only when the port opens.
[[nodiscard]] std::unique_ptr<ComPort> MakeSerialPort(std::string device);

} // namespace marbek
