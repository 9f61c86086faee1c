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

// The fields every summary has.
std::vector<JsonField> PortAndTime(const std::string& device, double seconds) {
    return {{"port", device}, {"seconds", seconds}};
}

} // namespace

double Stopwatch::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

Summary SentSummary(std::uint32_t bytes, const std::string& device, double seconds,
                    std::uint16_t crc, bool verified) {
    Summary summary{"sent " + std::to_string(bytes) + " bytes to " + PrintableText(device) + " " +
                        In(seconds) + " (CRC16 0x" + HexDigits(crc, 4) +
                        (verified ? ", verified)" : ")"),
                    {{"bytes", std::int64_t{bytes}}}};
    const std::vector<JsonField> rest = PortAndTime(device, seconds);
    summary.fields.insert(summary.fields.end(), rest.begin(), rest.end());
    summary.fields.insert(summary.fields.end(),
                          {{"crc16", "0x" + HexDigits(crc, 4)}, {"verified", verified}});
    return summary;
}

Summary TestSummary(const std::string& device, double seconds) {
    return {"tested " + PrintableText(device) + " " + In(seconds) + ": the box answers",
            PortAndTime(device, seconds)};
}

Summary ResetSummary(const std::string& device, double seconds) {
    return {"reset the box on " + PrintableText(device) + " " + In(seconds) + " (DTR pulse)",
            PortAndTime(device, seconds)};
}

Summary SwitchSummary(int half, const std::string& device, double seconds, int resetMs) {
    Summary summary{"switched " + PrintableText(device) + " to SRAM half " + std::to_string(half) +
                        " " + In(seconds),
                    {{"half", std::int64_t{half}}}};
    const std::vector<JsonField> rest = PortAndTime(device, seconds);
    summary.fields.insert(summary.fields.end(), rest.begin(), rest.end());
    if (resetMs >= 0) {
        summary.line += " (target reset " + std::to_string(resetMs) + " ms)";
        summary.fields.push_back({"reset_ms", std::int64_t{resetMs}});
    }
    return summary;
}

} // namespace marbek::cli
