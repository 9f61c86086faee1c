#include "SummaryLine.h"

#include "core/Digits.h"
#include "core/PrintableText.h"

#include <cstdio>

namespace marbek::cli {
namespace {

// The time to a tenth of a second: "in 1.2 s".
std::string In(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "in %.1f s", seconds);
    return text;
}

} // namespace

double Stopwatch::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

std::string SentSummary(std::uint32_t bytes, const std::string& device, double seconds,
                        std::uint16_t crc, bool verified) {
    return "sent " + std::to_string(bytes) + " bytes to " + PrintableText(device) + " " +
           In(seconds) + " (CRC16 0x" + HexDigits(crc, 4) + (verified ? ", verified)" : ")");
}

std::string SplitSentSummary(std::uint32_t bytesPerBox, const std::vector<std::string>& devices,
                             double seconds, const std::vector<std::uint16_t>& crcs,
                             bool verified) {
    std::string to;
    for (const std::string& device : devices) {
        to += (to.empty() ? "" : ", ") + PrintableText(device);
    }
    std::string sums;
    for (const std::uint16_t crc : crcs) {
        sums += (sums.empty() ? "0x" : ", 0x") + HexDigits(crc, 4);
    }
    return "sent " + std::to_string(devices.size()) + " x " + std::to_string(bytesPerBox) +
           " bytes to " + to + " " + In(seconds) + " (CRC16 " + sums +
           (verified ? ", verified)" : ")");
}

std::string TestSummary(const std::string& device, double seconds) {
    return "tested " + PrintableText(device) + " " + In(seconds) + ": the box answers";
}

std::string ResetSummary(const std::string& device, double seconds) {
    return "reset the box on " + PrintableText(device) + " " + In(seconds) + " (DTR pulse)";
}

std::string SwitchSummary(int half, const std::string& device, double seconds, int resetMs) {
    std::string line = "switched " + PrintableText(device) + " to SRAM half " +
                       std::to_string(half) + " " + In(seconds);
    if (resetMs >= 0) {
        line += " (target reset " + std::to_string(resetMs) + " ms)";
    }
    return line;
}

} // namespace marbek::cli
