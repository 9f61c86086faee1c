#include "WebSerialPort.h"

#include "ports/DevicePort.h"

#include <cstdlib>
#include <emscripten.h>
#include <string>

namespace marbek::web {
namespace {

// The calls into page/serial.js. Each answers 0 for done or a negative
// code; the text of a failure is left for SerialFailure.
EM_ASYNC_JS(int, SerialOpen, (int baud, int dataBits, int stopBits, int parity),
            { return await Module["serial"].open(baud, dataBits, stopBits, parity); });
EM_ASYNC_JS(int, SerialClose, (), { return await Module["serial"].close(); });
EM_ASYNC_JS(int, SerialWrite, (const char* bytes, int count, int timeoutMs), {
    return await Module["serial"].write(HEAPU8.slice(bytes, bytes + count), timeoutMs);
});
// A byte already queued, without giving up the turn; -1 when none is.
EM_JS(int, SerialTakeQueued, (), { return Module["serial"].take(); });
// The next byte within timeoutMs: 0..255, -1 for none in time, below that a failure.
EM_ASYNC_JS(int, SerialRead, (int timeoutMs), { return await Module["serial"].read(timeoutMs); });
EM_JS(int, SerialQueued, (), { return Module["serial"].queued(); });
EM_ASYNC_JS(int, SerialSetDtr, (int active), { return await Module["serial"].setDtr(active); });
EM_JS(char*, SerialFailure, (), { return allocateUTF8(Module["serial"].failure()); });

constexpr int kNoByte = -1;
constexpr int kDeviceGone = -2;

class WebSerialPort final : public DevicePort {
  public:
    WebSerialPort() : DevicePort("Web Serial port") {}

    void Open() override {
        if (open_) {
            return;
        }
        const LineSettings& line = Line();
        Check("open",
              SerialOpen(static_cast<int>(line.baudRate), line.dataBits,
                         line.stopBits == StopBits::Two ? 2 : 1, static_cast<int>(line.parity)));
        open_ = true;
    }

    void Close() override {
        if (!open_) {
            return;
        }
        open_ = false;
        Check("close", SerialClose());
    }

    [[nodiscard]] bool IsOpen() const override { return open_; }

    void WriteChar(char c) override { WriteString(std::string_view(&c, 1)); }

    void WriteString(std::string_view text) override {
        RequireOpen("write to");
        const PortTimeouts t = Timeouts();
        const auto count = static_cast<std::uint32_t>(text.size());
        Check("write to",
              SerialWrite(text.data(), static_cast<int>(count),
                          static_cast<int>(t.writeConstant + t.writeMultiplier * count)));
    }

    void WaitForReadCompletion() override {}

    [[nodiscard]] std::uint8_t ReadChar() override {
        RequireOpen("read from");
        int byte = SerialTakeQueued();
        if (byte == kNoByte) {
            byte = SerialRead(static_cast<int>(Timeouts().readConstant));
        }
        if (byte == kNoByte) {
            throw PortTimeout("no byte within " + std::to_string(Timeouts().readConstant) + " ms");
        }
        Check("read from", byte);
        return static_cast<std::uint8_t>(byte);
    }

    [[nodiscard]] std::size_t InputCount() override {
        RequireOpen("read from");
        return static_cast<std::size_t>(SerialQueued());
    }

    void ClearDTR() override { SetDtrLine(false); }
    void SetDTR() override { SetDtrLine(true); }

  private:
    void SetDtrLine(bool active) {
        const char* operation = active ? "raise DTR on" : "lower DTR on";
        RequireOpen(operation);
        Check(operation, SerialSetDtr(active ? 1 : 0));
    }

    // Turns a failure code of serial.js into PortError with its words.
    void Check(const char* operation, int code) const {
        if (code >= 0) {
            return;
        }
        if (code == kDeviceGone) {
            throw PortError(FailureText(operation, "the device is no longer there"));
        }
        char* text = SerialFailure();
        std::string reason = text != nullptr ? text : "";
        std::free(text);
        throw PortError(FailureText(operation, reason));
    }

    bool open_ = false;
};

} // namespace

std::unique_ptr<ComPort> MakeWebSerialPort() {
    return std::make_unique<WebSerialPort>();
}

} // namespace marbek::web
