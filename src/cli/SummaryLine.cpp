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

// steady_clock never runs backwards, so setting the system time during a command cannot distort
// the result.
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

Summary SplitSentSummary(std::uint32_t bytesPerBox, const std::vector<std::string>& devices,
                         double seconds, const std::vector<std::uint16_t>& crcs, bool verified) {
    std::string to;
    std::string ports;
    for (const std::string& device : devices) {
        to += (to.empty() ? "" : ", ") + PrintableText(device);
        ports += (ports.empty() ? "" : ",") + device;
    }
    std::string sums;
    std::string crcList;
    for (const std::uint16_t crc : crcs) {
        sums += (sums.empty() ? "0x" : ", 0x") + HexDigits(crc, 4);
        crcList += (crcList.empty() ? "0x" : ",0x") + HexDigits(crc, 4);
    }
    return {"sent " + std::to_string(devices.size()) + " x " + std::to_string(bytesPerBox) +
                " bytes to " + to + " " + In(seconds) + " (CRC16 " + sums +
                (verified ? ", verified)" : ")"),
            {{"boxes", static_cast<std::int64_t>(devices.size())},
             {"bytes", std::int64_t{bytesPerBox}},
             {"port", ports},
             {"seconds", seconds},
             {"crc16", crcList},
             {"verified", verified}}};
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
