#include "DownloadImage.h"

#include "DialogueSteps.h"
#include "FirmwareInfo.h"
#include "Primitives.h"
#include "core/Crc16.h"
#include "core/EpromTypes.h"
#include "core/IntText.h"

#include <algorithm>
#include <cstdio>

namespace marbek {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::uint32_t k2764 = 3;

// One run of the download: what the steps share.
class Download {
  public:
    Download(Link& link, const TransferLog& log, const sMemory& record, ConstImageSpan buffer,
             const DownloadOptions& options, const ProgressSink& progress)
        : link_(link), log_(log), record_(record), buffer_(buffer), options_(options),
          progress_(progress) {}

    void Run() {
        completed_ = !Refused() && Queries() && Parameters() && Frames() && Finish();
    }

    [[nodiscard]] bool Completed() const noexcept { return completed_; }
    [[nodiscard]] Status FailedStep() const noexcept { return failed_; }
    [[nodiscard]] std::uint16_t Crc() const noexcept { return crc_; }

  private:
    // Logs the status line of a failed step; true when the step succeeded.
    bool Ok(Status status) {
        if (status != STATUS_OK) {
            log_.Line(ResultLine(status));
            failed_ = status;
        }
        return status == STATUS_OK;
    }

    // An image whose span leaves the buffer never reaches the wire.
    bool Refused() {
        const std::uint64_t end = std::uint64_t{record_.StartAddress} + record_.ByteCount;
        return end > kImageSize && !Ok(STATUS_WRONG_MEMORY_AREA);
    }

    bool Queries() {
        std::string reply;
        if (!Ok(OpenPort(link_)) || !Ok(SendCharAck(link_, 'D')) || !Ok(QueryReply(link_, "1", reply))) {
            return false;
        }
        for (const std::string& line : FirmwareInfoLines(reply)) {
            log_.Line(line);
        }
        if (!Ok(QueryReply(link_, "Q", reply))) {
            return false;
        }
        log_.Line(ReplyLine("Crystal Type EMU: ", reply));
        if (!Ok(QueryReply(link_, "U", reply))) {
            return false;
        }
        log_.Line(ReplyLine("Status - ", reply));
        return true;
    }

    bool Parameters() {
        if (!Ok(SendCommand(link_, "#" + HexParam(record_.StartAddress, 8)))) {
            return false;
        }
        if (record_.ImageNo == 0) {
            return Ok(STATUS_WRONG_MEMORY_AREA);
        }
        if (!Ok(SendCommand(link_, "M" + HexParam(record_.ImageNo, 1)))) {
            return false;
        }
        log_.Line(record_.ImageNo == 1 ? "ORBA-SRAM 0..64KB aktiv" : "ORBA-SRAM 64KB..128KB aktiv");
        if (!Ok(SendCommand(link_, "E" + HexParam(record_.EpromType, 1)))) {
            return false;
        }
        LogEpromType();
        if (options_.reset && !TargetReset()) {
            return false;
        }
        return Ok(SendCommand(link_, "S" + HexParam(record_.ByteCount, 8))) && Ok(SendCommand(link_, "W"));
    }

    void LogEpromType() {
        const EpromType type = EpromTypeForIndex(static_cast<int>(record_.EpromType) - 1);
        if (type.code == 0) {
            return;
        }
        const std::string typeLine = "EPROM Type " + std::string(type.name) + " aktiv";
        // The 2764 type line has always gone to the memo only, and existing log
        // files reflect that.
        if (type.code == k2764) {
            log_.MemoLine(typeLine);
        } else {
            log_.Line(typeLine);
        }
        if (record_.ByteCount > type.size) {
            log_.Line("Warning, The data is too big for the EPROM " + std::string(type.name) + " !");
        }
    }

    bool TargetReset() {
        const auto resetMs = TryStrToInt(options_.resetTimeText);
        if (!resetMs) {
            log_.Line(IntConversionErrorText(options_.resetTimeText));
            return false;
        }
        if (!Ok(SendCommand(link_, "R" + HexParam(*resetMs, 4)))) {
            return false;
        }
        char line[64];
        std::snprintf(line, sizeof line, "Target RESET aktiv, Resettime: %d ms", static_cast<int>(*resetMs));
        log_.Line(line);
        return true;
    }

    bool Frames() {
        const std::uint32_t total = record_.ByteCount;
        std::uint32_t sent = 0;
        crc_ = 0;
        Progress(0);
        Status status = STATUS_OK;
        std::string frame;
        frame.reserve(2 + 2 * kFrameBytes);
        while (status == STATUS_OK && sent < total) {
            const std::uint32_t count = std::min<std::uint32_t>(total - sent, kFrameBytes);
            frame = HexParam(count, 2);
            for (const std::uint8_t byte : buffer_.subspan(record_.StartAddress + sent, count)) {
                crc_ = Crc16Update(byte, crc_);
                frame += kHexDigits[byte >> 4];
                frame += kHexDigits[byte & 0x0F];
            }
            sent += count;
            status = SendFrameAck(link_, frame);
            Progress(static_cast<int>(std::uint64_t{sent} * 100 / total));
        }
        log_.Line(std::to_string(sent) + " Load Bytes ok");
        return Ok(status);
    }

    bool Finish() {
        if (!Ok(SendCommand(link_, "&" + HexParam(crc_, 4)))) {
            return false;
        }
        if (options_.verify) {
            log_.Line("Verfiy Data start");
            if (!Ok(SendCharPollAck(link_, 'V'))) {
                log_.Line("Verfiy Data Error, abort Simulation !");
                return false;
            }
            log_.Line("Verfiy Data ok");
        }
        return Ok(SendCommand(link_, "J" + HexParam(record_.StartAddress, 8)));
    }

    void Progress(int percent) const {
        if (progress_) {
            progress_(percent);
        }
    }

    Link& link_;
    const TransferLog& log_;
    const sMemory& record_;
    ConstImageSpan buffer_;
    const DownloadOptions& options_;
    const ProgressSink& progress_;
    std::uint16_t crc_ = 0;
    Status failed_ = STATUS_OK;
    bool completed_ = false;
};

} // namespace

DialogueResult DownloadImage(Link& link, const TransferLog& log, const sMemory& record, ConstImageSpan buffer,
                             const DownloadOptions& options, const ProgressSink& progress) {
    Download download(link, log, record, buffer, options, progress);
    RunGuarded([&log](const std::string& line) { log.Line(line); }, [&] { download.Run(); });
    DialogueResult result;
    result.step = download.FailedStep();
    result.completed = download.Completed();
    result.close = ClosePort(link);
    if (result.close == STATUS_OK) {
        log.Line("CRC16: " + HexParam(download.Crc(), 4) + " ok");
    }
    return result;
}

} // namespace marbek
