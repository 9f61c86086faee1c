#include "DownloadImage.h"

#include "DialogueSteps.h"
#include "FirmwareInfo.h"
#include "Primitives.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "core/EpromTypes.h"
#include "core/IntText.h"

#include <algorithm>
#include <functional>

namespace marbek {
namespace {

constexpr std::uint32_t k2764 = 3;
// A frame whose count is 00: malformed, refused before any data.
constexpr std::string_view kRefusedFrame = "00";

// One run of the download: what the steps share.
class Download {
  public:
    Download(Link& link, const TransferLog& log, const sMemory& record, ConstImageSpan buffer,
             const DownloadOptions& options, const ProgressSink& progress, DialogueResult& result)
        : link_(link), log_(log), record_(record), buffer_(buffer), options_(options),
          progress_(progress), result_(result), check_(line_, result, link) {}

    void Run() {
        result_.completed = !Refused() && Queries() && Parameters() && Frames() && Finish();
        if (frameFailed_) {
            CloseAfterFailedFrame();
        } else if (result_.cancelled && writeOpen_) {
            CloseWrite();
        }
    }

    [[nodiscard]] std::uint16_t Crc() const noexcept { return crc_; }

  private:
    // Logs the status line of a failed step; true when the step succeeded.
    bool Ok(Status status, std::string_view step) { return check_.Ok(status, step); }

    // The command letter with its value in exactly `digits` hex digits.
    bool Param(char letter, std::int64_t value, int digits) {
        return check_.Param(link_, letter, value, digits);
    }

    // An image whose span leaves the buffer never reaches the wire.
    bool Refused() {
        const std::uint64_t end = std::uint64_t{record_.StartAddress} + record_.ByteCount;
        return end > kImageSize && !Ok(STATUS_WRONG_MEMORY_AREA, "checking the image");
    }

    bool Queries() {
        std::string reply;
        if (!check_.Open(link_) || !Ok(SendCharAck(link_, 'D'), CommandStep('D')) ||
            !Ok(QueryReply(link_, "1", reply), "the firmware query '1'")) {
            return false;
        }
        for (const std::string& line : FirmwareInfoLines(reply)) {
            log_.Line(line);
        }
        if (!Ok(QueryReply(link_, "Q", reply), "the crystal query 'Q'")) {
            return false;
        }
        log_.Line(ReplyLine("Crystal Type EMU: ", reply));
        if (!Ok(QueryReply(link_, "U", reply), "the status query 'U'")) {
            return false;
        }
        log_.Line(ReplyLine("Status - ", reply));
        return true;
    }

    bool Parameters() {
        if (!Param('#', record_.StartAddress, 8)) {
            return false;
        }
        if (record_.ImageNo == 0) {
            return Ok(STATUS_WRONG_MEMORY_AREA, "checking the image");
        }
        if (!Param('M', record_.ImageNo, 1)) {
            return false;
        }
        log_.Line(record_.ImageNo == 1 ? "ORBA-SRAM 0..64KB aktiv" : "ORBA-SRAM 64KB..128KB aktiv");
        if (!Param('E', record_.EpromType, 1)) {
            return false;
        }
        LogEpromType();
        if (options_.reset && !TargetReset()) {
            return false;
        }
        if (!Param('S', record_.ByteCount, 8)) {
            return false;
        }
        const Status write = SendCommand(link_, "W");
        // From here the box reads frames until the count of 'S' is used up.
        writeOpen_ = write == STATUS_OK && record_.ByteCount > 0;
        return Ok(write, CommandStep('W'));
    }

    // A stop between frames leaves the box inside the write, where it would
    // take the next dialogue's "D" for a frame's count digit (and answer
    // nothing, then NAK the next one). A frame with a count of 00 is
    // malformed: the box refuses it at once and is back to taking commands.
    // Its data so far stays in the SRAM but is never started (no 'J'), and
    // the next send writes the image again from its first byte.
    void CloseWrite() {
        writeOpen_ = false;
        (void)SendFrameAck(link_, kRefusedFrame);
    }

    // After a frame the box refused, did not answer in time or answered with
    // a stray byte, where the box stands is not known: a box that refused
    // the frame has left the write, but an ACK lost, late or garbled on the
    // line leaves it waiting for the next frame's count. The same frame of count 00 closes it, sent
    // a digit at a time, each answer read: a box that takes commands answers the first 0 with NAK
    // (no command) and gets nothing more; a box inside the write takes it as a count digit (no
    // answer, or the late answer of the frame) and refuses the second. A box that lost digits of
    // the frame itself still waits inside it; only a reset brings that one back. The dialogue has
    // failed already: what the port does here adds nothing.
    void CloseAfterFailedFrame() {
        frameFailed_ = false;
        try {
            for (std::size_t digit = 0; digit < kRefusedFrame.size(); ++digit) {
                if (SendCharAck(link_, kRefusedFrame[digit]) == STATUS_NAK) {
                    return;
                }
            }
        } catch (const PortError&) {
            // The port's failure ends the dialogue as the frame's did.
        }
    }

    void LogEpromType() {
        const EpromType type = EpromTypeForCode(record_.EpromType);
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
            log_.Line("Warning, The data is too big for the EPROM " + std::string(type.name) +
                      " !");
        }
    }

    bool TargetReset() {
        if (const auto* unread = std::get_if<UnreadResetTime>(&options_.resetTime)) {
            log_.Line(IntConversionErrorText(unread->text));
            result_.failedStep = "the reset time '" + unread->text + "' is not a number";
            return false;
        }
        return check_.TargetReset(link_, std::get<std::int32_t>(options_.resetTime));
    }

    bool Frames() {
        const std::uint32_t total = record_.ByteCount;
        std::uint32_t sent = 0;
        crc_ = 0;
        Progress(0, 0);
        Status status = STATUS_OK;
        std::uint32_t frameNo = 0;
        std::string frame;
        frame.reserve(2 + 2 * kFrameBytes);
        while (status == STATUS_OK && sent < total && !check_.Stopped()) {
            const std::uint32_t count = std::min<std::uint32_t>(total - sent, kFrameBytes);
            frame = HexDigits(count, 2);
            for (const std::uint8_t byte : buffer_.subspan(record_.StartAddress + sent, count)) {
                crc_ = Crc16Update(byte, crc_);
                frame += kHexDigits[byte >> 4];
                frame += kHexDigits[byte & 0x0F];
            }
            sent += count;
            ++frameNo;
            status = SendFrameAck(link_, frame);
            // After a frame that was not acknowledged, the write may be
            // over or not: CloseAfterFailedFrame finds out.
            writeOpen_ = status == STATUS_OK && sent < total;
            frameFailed_ = status != STATUS_OK;
            Progress(static_cast<int>(std::uint64_t{sent} * 100 / total), sent);
        }
        log_.Line(std::to_string(sent) + " Load Bytes ok");
        return Ok(status, "frame " + std::to_string(frameNo));
    }

    bool Finish() {
        if (!Param('&', crc_, 4)) {
            return false;
        }
        if (options_.verify) {
            log_.Line("Verfiy Data start");
            if (!Ok(SendCharPollAck(link_, 'V'), "the verify 'V'")) {
                log_.Line("Verfiy Data Error, abort Simulation !");
                return false;
            }
            log_.Line("Verfiy Data ok");
        }
        if (options_.startGate && !options_.startGate()) {
            check_.Cancel();
            return false;
        }
        return Param('J', record_.StartAddress, 8);
    }

    void Progress(int percent, std::uint32_t sent) const {
        if (progress_) {
            progress_(FrameProgress{percent, sent, record_.ByteCount});
        }
    }

    Link& link_;
    const TransferLog& log_;
    const sMemory& record_;
    ConstImageSpan buffer_;
    const DownloadOptions& options_;
    const ProgressSink& progress_;
    DialogueResult& result_;
    std::function<void(const std::string&)> line_ = [this](const std::string& text) {
        log_.Line(text);
    };
    StepCheck<std::function<void(const std::string&)>> check_;
    std::uint16_t crc_ = 0;
    bool writeOpen_ = false;   // the box takes frames, the count of 'S' is not used up
    bool frameFailed_ = false; // a frame was not acknowledged
};

} // namespace

DialogueResult DownloadImage(Link& link, const TransferLog& log, const sMemory& record,
                             ConstImageSpan buffer, const DownloadOptions& options,
                             const ProgressSink& progress) {
    DialogueResult result;
    Download download(link, log, record, buffer, options, progress, result);
    RunGuarded([&log](const std::string& line) { log.Line(line); }, result,
               [&] { download.Run(); });
    result.close = ClosePort(link);
    if (result.close == STATUS_OK) {
        log.Line("CRC16: " + HexDigits(download.Crc(), 4) + " ok");
    }
    return result;
}

} // namespace marbek
