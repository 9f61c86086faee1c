#include "cli/SerialBackend.h"

#include "ports/win/Win32ComPort.h"

namespace marbek::cli {

// The Win32 port needs nothing set up for the run.
std::unique_ptr<SerialRuntime> StartSerialRuntime(char* /*programName*/) {
    return std::make_unique<SerialRuntime>();
}

std::unique_ptr<ComPort> MakeSerialPort() {
    return std::make_unique<Win32ComPort>();
}

std::vector<SerialPortDetails> ListSerialDevices() {
    return ListSerialPortDetails();
}

} // namespace marbek::cli
