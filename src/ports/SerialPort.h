#pragma once

#include "link/ComPort.h"

#include <memory>

namespace marbek {

// A closed port for a serial device of this system: the termios port
// (posix/TermiosComPort.h), or on Windows the Win32 COM port
// (win/Win32ComPort.h). Its device is set before it opens.
[[nodiscard]] std::unique_ptr<ComPort> MakeSerialPort();

} // namespace marbek
