#include "OutcomeText.h"

#include "ImageChecksum.h"
#include "ImageSet.h"
#include "core/Digits.h"

namespace marbek {

std::string DialogueOutcomeText(const DialogueResult& result, std::string_view what,
                                std::string_view done) {
    if (result.Succeeded()) {
        return std::string(done);
    }
    // Tested before FailureText, so that a stopped dialogue reads as cancelled.
    if (result.cancelled) {
        return std::string(what) + " cancelled";
    }
    return FailureText(result);
}

std::string TestOutcomeText(const DialogueResult& result) {
    return DialogueOutcomeText(result, "Connection test", "Connection test ok");
}

std::string ResetOutcomeText(const DialogueResult& result) {
    return DialogueOutcomeText(result, "Reset", "Box reset");
}

std::string SendOutcomeText(const DialogueResult& result, int entry, const sMemory& record,
                            std::uint32_t ms) {
    if (!result.Succeeded()) {
        return DialogueOutcomeText(result, "Send", "");
    }
    if (!IsImageEntry(entry)) {
        return "Memory half switched";
    }
    return SendSummaryText(record, ms);
}

std::string SendSummaryText(const sMemory& record, std::uint32_t ms) {
    return "Sent " + std::to_string(record.ByteCount) + " bytes in " + std::to_string(ms) +
           " ms, CRC16 " + HexText(record.Crc16, 4);
}

std::string LoadOutcomeText(const LoadReport& report, const std::filesystem::path& path,
                            const sMemory& record) {
    if (std::string problem = LoadProblemText(report, path); !problem.empty()) {
        return problem;
    }
    const std::string name = ShownName(FileNamePart(path)) + ": ";
    if (!report.warnings.empty()) {
        return name + report.warnings.front();
    }
    const std::string crc = ", CRC16 " + HexText(record.Crc16, 4);
    if (const auto& checksum = report.checksum) {
        // The span and CRC are no longer the file's alone.
        return name + "checksum " + ChecksumValueText(*checksum) + " at " +
               HexText(checksum->request.address, 4) + ", " + std::to_string(record.ByteCount) +
               " bytes to send" + crc;
    }
    return name + std::to_string(record.ByteCount) + " bytes loaded" + crc;
}

} // namespace marbek
