#pragma once

#include "link/ComPort.h"
#include "ports/PortList.h"

#include <functional>
#include <memory>
#include <vector>

namespace marbek::cli {

// The serial device support this program carries, one of three linked in:
// none in marbek-cli on Linux (it hands such commands to marbek-cli-serial,
// see SerialHelper.h), QSerialPort in marbek-cli-serial, the Win32 port in
// marbek-cli.exe. HasSerialSupport (SerialHelper.h) says which kind this is.

// What the serial support needs for the whole run of a command (Qt's
// application object); made once in main, before the command runs.
class SerialRuntime {
  public:
    virtual ~SerialRuntime() = default;
};
[[nodiscard]] std::unique_ptr<SerialRuntime> StartSerialRuntime(char* programName);

// A closed port for a serial device. Throws std::logic_error without
// serial support.
[[nodiscard]] std::unique_ptr<ComPort> MakeSerialPort();

// The machine's serial devices (see ListSerialPortDetails). Throws
// std::logic_error without serial support.
[[nodiscard]] std::vector<SerialPortDetails> ListSerialDevices();

// Runs each job on a thread of its own, all at once, and returns when all
// have ended: threads that this build's serial port may be used on (a
// QThread for QSerialPort, which warns on any other; a std::thread
// elsewhere). A job must not throw.
void RunOnPortThreads(const std::vector<std::function<void()>>& jobs);

} // namespace marbek::cli
