#include "Send.h"

#include "core/InputFile.h"
#include "link/HalfSwitch.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace marbek {
namespace {

// Opens the entry's log file when logging is ticked; says so in the memo
// when it does not open, and the send goes on without it.
FilePtr OpenLogFile(int entry, bool logging, const MemoSink& memo) {
    if (!logging) {
        return nullptr;
    }
    const std::string name = LogFileNameForEntry(entry);
    FilePtr file(std::fopen(name.c_str(), "w"));
    if (!file && memo) {
        memo("Logfile " + name + " not written: " + std::strerror(errno));
    }
    return file;
}

// Clears SwitchHalf when the switch ends, however it ends.
class SwitchHalfScope {
  public:
    SwitchHalfScope(sMemory& record, std::uint32_t half) : record_(record) { record_.SwitchHalf = half; }
    ~SwitchHalfScope() { record_.SwitchHalf = 0; }
    SwitchHalfScope(const SwitchHalfScope&) = delete;
    SwitchHalfScope& operator=(const SwitchHalfScope&) = delete;

  private:
    sMemory& record_;
};

DialogueResult SendImage(ImageSlot slot, const SendControls& controls, Link& link, const TransferLog& log,
                         const ProgressSink& progress, const DateTimeText& dateTime) {
    const std::uint32_t t0 = link.clock->TickMs();
    log.Line("Date emulation: " + dateTime());
    log.Line("Filename: " + ShownName(slot.record.FileName));
    const DialogueResult result =
        DownloadImage(link, log, slot.record, slot.buffer, controls.download, progress);
    const std::uint32_t elapsed = link.clock->TickMs() - t0; // unsigned: survives a counter wrap
    log.Line("ORBA Download Time: " + std::to_string(elapsed) + "ms");
    log.Line("End Data transfer");
    return result;
}

} // namespace

std::string LocalDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    return std::strftime(text, sizeof text, "%x %X", &local) > 0 ? text : "";
}

std::optional<DialogueResult> RunSend(int entry, ImageSet& images, const SendControls& controls, Link& link,
                                      const MemoSink& memo, const ProgressSink& progress,
                                      const DateTimeText& dateTime) {
    sMemory* record = images.RecordForEntry(entry);
    if (record == nullptr) {
        return std::nullopt;
    }
    const FilePtr file = OpenLogFile(entry, controls.logging, memo);
    const TransferLog log{memo, file.get()};
    if (const auto slot = images.SlotForEntry(entry)) {
        return SendImage(*slot, controls, link, log, progress, dateTime);
    }
    const SwitchHalfScope half(*record, SwitchHalfForEntry(entry));
    log.Line("Date emulation: " + dateTime());
    return RunHalfSwitch(link, log, *record);
}

} // namespace marbek
