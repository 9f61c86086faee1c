#pragma once

#include "app/JsonText.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace marbek::cli {

// The time a command has taken since it was made.
class Stopwatch {
  public:
    [[nodiscard]] double Seconds() const;

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The last line of a device command that succeeded, after "marbek-cli: ",
// and what it says as fields of the command's "result" ("port", "seconds"
// and the command's own: "bytes", "crc16" as "0x224F", "verified"; "half",
// "reset_ms"). device is the port as the user named it (or as it was
// found), seconds the time of the whole command, shown to a tenth.
struct Summary {
    std::string line;
    std::vector<JsonField> fields;
};

// "sent 65536 bytes to /dev/ttyUSB0 in 13.1 s (CRC16 0x224F, verified)"
[[nodiscard]] Summary SentSummary(std::uint32_t bytes, const std::string& device, double seconds,
                                  std::uint16_t crc, bool verified);
// A split send, one lane per box, the devices and CRCs in lane order:
// "sent 2 x 32768 bytes to /dev/ttyUSB0, /dev/ttyUSB1 in 6.4 s (CRC16 0xC2FB, 0x7F74)";
// as fields "boxes", "bytes" (of each box), "port" and "crc16" (commas between
// the boxes', as --port has them), "seconds", "verified".
[[nodiscard]] Summary SplitSentSummary(std::uint32_t bytesPerBox,
                                       const std::vector<std::string>& devices, double seconds,
                                       const std::vector<std::uint16_t>& crcs, bool verified);
// "tested /dev/ttyUSB0 in 0.1 s: the box answers"
[[nodiscard]] Summary TestSummary(const std::string& device, double seconds);
// "reset the box on /dev/ttyUSB0 in 0.1 s (DTR pulse)"
[[nodiscard]] Summary ResetSummary(const std::string& device, double seconds);
// "switched /dev/ttyUSB0 to SRAM half 2 in 0.1 s (target reset 50 ms)"
[[nodiscard]] Summary SwitchSummary(int half, const std::string& device, double seconds,
                                    int resetMs);

} // namespace marbek::cli
