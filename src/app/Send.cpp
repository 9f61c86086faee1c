#include "Send.h"

#include "link/HalfSwitch.h"
#include "os/OutputFile.h"

#include <ctime>
#include <utility>

namespace marbek {
namespace {

// The entry's log file when logging is ticked and it opens; the line that
// said it did not, when it did not.
struct EntryLog {
    std::optional<LogFile> file;
    std::string notWritten;
};

// Opens the entry's log file when logging is ticked; says so in the memo
// when it is refused or does not open, and the send goes on without it.
EntryLog OpenLogFile(int entry, const SendControls& controls, const MemoSink& memo) {
    if (!controls.logging) {
        return {};
    }
    const std::string name =
        controls.logFileName.empty() ? LogFileNameForEntry(entry) : controls.logFileName;
    Result<FilePtr> opened = os::OpenOutputFile(name);
    if (!opened) {
        const std::string line = "Logfile " + name + " not written: " + opened.Why();
        if (memo) {
            memo(line);
        }
        return {std::nullopt, line};
    }
    return {LogFile(name, *std::move(opened)), {}};
}

// Clears SwitchHalf when the switch ends, however it ends.
class SwitchHalfScope {
  public:
    SwitchHalfScope(sMemory& record, std::uint32_t half) : record_(record) {
        record_.SwitchHalf = half;
    }
    ~SwitchHalfScope() { record_.SwitchHalf = 0; }
    SwitchHalfScope(const SwitchHalfScope&) = delete;
    SwitchHalfScope& operator=(const SwitchHalfScope&) = delete;

  private:
    sMemory& record_;
};

DialogueResult SendImage(ImageSlot slot, const SendControls& controls, Link& link,
                         const TransferLog& log, const ProgressSink& progress,
                         const DateTimeText& dateTime) {
    const std::uint32_t t0 = link.clock->TickMs();
    log.Line("Date emulation: " + dateTime());
    log.Line("Filename: " + ShownName(slot.record.FileName));
    DialogueResult result =
        DownloadImage(link, log, slot.record, slot.buffer, controls.download, progress);
    const std::uint32_t elapsed = link.clock->TickMs() - t0; // unsigned: survives a counter wrap
    log.Line("ORBA Download Time: " + std::to_string(elapsed) + "ms");
    log.Line("End Data transfer");
    return result;
}

// The image download or the half switch of an entry that has a record.
DialogueResult SendEntry(int entry, ImageSet& images, sMemory& record, const SendControls& controls,
                         Link& link, const TransferLog& log, const ProgressSink& progress,
                         const DateTimeText& dateTime) {
    if (const auto slot = images.SlotForEntry(entry)) {
        return SendImage(*slot, controls, link, log, progress, dateTime);
    }
    const SwitchHalfScope half(record, SwitchHalfForEntry(entry));
    log.Line("Date emulation: " + dateTime());
    return RunHalfSwitch(link, log, record);
}

} // namespace

std::string LocalDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    return std::strftime(text, sizeof text, "%x %X", &local) > 0 ? text : "";
}

std::optional<SendResult> RunSend(int entry, ImageSet& images, const SendControls& controls,
                                  Link& link, const MemoSink& memo, const ProgressSink& progress,
                                  const DateTimeText& dateTime) {
    sMemory* record = images.RecordForEntry(entry);
    if (record == nullptr) {
        return std::nullopt;
    }
    EntryLog entryLog = OpenLogFile(entry, controls, memo);
    LogFile* file = entryLog.file ? &*entryLog.file : nullptr;
    const TransferLog log{memo, file};
    SendResult result{SendEntry(entry, images, *record, controls, link, log, progress, dateTime),
                      std::move(entryLog.notWritten)};
    if (file != nullptr) {
        if (const auto fault = file->Close()) {
            log.MemoLine(*fault);
        }
        result.logFault = file->Fault();
    }
    return result;
}

} // namespace marbek
