/*
 * Stands in where no serial port is linked: the runtime is an empty object, so starting it
 * succeeds, while asking for ports throws std::logic_error.
 */
#include "SerialBackend.h"

#include <stdexcept>

namespace marbek::cli {
namespace {

[[noreturn]] void NoSerialSupport() {
    throw std::logic_error("no serial port support in this program");
}

} // namespace

std::unique_ptr<SerialRuntime> StartSerialRuntime(char* /*programName*/) {
    return std::make_unique<SerialRuntime>();
}

std::unique_ptr<ComPort> MakeSerialPort() {
    NoSerialSupport();
}

std::vector<SerialPortDetails> ListSerialDevices() {
    NoSerialSupport();
}

} // namespace marbek::cli
