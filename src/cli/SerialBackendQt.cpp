#include "SerialBackend.h"
#include "ports/QtComPort.h"

#include <QCoreApplication>

namespace marbek::cli {
namespace {

// Qt's serial port wants an event dispatcher on its thread; without an
// application object it warns on stderr at every open. Qt sees no arguments.
class QtRuntime final : public SerialRuntime {
  public:
    explicit QtRuntime(char* programName) : argv_{programName, nullptr}, app_(argc_, argv_) {}

  private:
    int argc_ = 1;
    char* argv_[2];
    QCoreApplication app_;
};

} // namespace

std::unique_ptr<SerialRuntime> StartSerialRuntime(char* programName) {
    return std::make_unique<QtRuntime>(programName);
}

std::unique_ptr<ComPort> MakeSerialPort() {
    return std::make_unique<QtComPort>();
}

std::vector<SerialPortDetails> ListSerialDevices() {
    return ListSerialPortDetails();
}

} // namespace marbek::cli
