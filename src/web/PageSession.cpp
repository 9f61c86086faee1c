#include "PageSession.h"

#include "app/ChangedFile.h"
#include "app/OutcomeText.h"
#include "link/TestConnection.h"
#include "sim/InMemoryPort.h"

#include <utility>

namespace marbek::web {

// The name the page shows for the port the browser granted, in the lines
// that name the port.
constexpr const char* kWebSerialPortName = "Web Serial port";

PageSession::PageSession(Clock& clock, std::unique_ptr<ComPort> serialPort)
    : clock_(clock), simulatorPort_(std::make_unique<sim::InMemoryPort>(box_, clock_)),
      serialPort_(std::move(serialPort)) {
    link_.clock = &clock_;
    UsePort(PagePort::Simulator);
}

PageSession::~PageSession() {
    for (ComPort* port : {simulatorPort_.get(), serialPort_.get()}) {
        try {
            if (port != nullptr) {
                port->Close();
            }
        } catch (const PortError&) {
            // The page is going away: nobody is left to tell.
        }
    }
}

void PageSession::UsePort(PagePort port) {
    if (port == PagePort::WebSerial && serialPort_) {
        link_.port = serialPort_.get();
        link_.choice = {0, kWebSerialPortName};
    } else {
        link_.port = simulatorPort_.get();
        link_.choice = {0, sim::kSimulatorPortName};
    }
}

PageOutcome PageSession::Load(int entry, const std::filesystem::path& path,
                              const LoadOptions& options, const MemoSink& memo) {
    const auto slot = images_.SlotForEntry(entry);
    const LoadReport report = LoadImageFile(path, slot, options);
    for (const std::string& line : report.lines) {
        memo(line);
    }
    if (report.error) {
        return {*report.error, true};
    }
    if (!slot) {
        return {};
    }
    if (report.outcome != LoadOutcome::NotRun) {
        overlaps_.at(slot->imageNo - 1) = report.overlaps;
        names_.at(slot->imageNo - 1) = report.names;
    }
    return {LoadOutcomeText(report, path, slot->record), !LoadProblemText(report, path).empty()};
}

PageOutcome PageSession::ReloadChanged(int imageNo, const LoadOptions& options,
                                       const MemoSink& memo) {
    const ChangedFileReload reload = ReloadChangedFile(images_, imageNo, options);
    for (const std::string& line : reload.lines) {
        memo(line);
    }
    if (!reload.taken) {
        return {reload.lines.back(), true};
    }
    overlaps_.at(static_cast<std::size_t>(imageNo - 1)) = reload.report.overlaps;
    names_.at(static_cast<std::size_t>(imageNo - 1)) = reload.report.names;
    const sMemory& record = images_.Mem(imageNo);
    return {LoadOutcomeText(reload.report, record.FilePath(), record), false};
}

ImageMap PageSession::MapOf(int imageNo) {
    const auto image = static_cast<std::size_t>(imageNo - 1);
    return BuildImageMap(images_.Buffer(imageNo), images_.Mem(imageNo), overlaps_.at(image),
                         names_.at(image));
}

PageOutcome PageSession::Send(int entry, const SendControls& controls, const MemoSink& memo,
                              const ProgressSink& progress) {
    const std::uint32_t start = clock_.TickMs();
    const auto result = RunSend(entry, images_, controls, link_, memo, progress);
    const std::uint32_t ms = clock_.TickMs() - start;
    if (!result) {
        return {};
    }
    return {SendOutcomeText(*result, entry, images_.Mem(ImageNoForEntry(entry)), ms),
            !result->Succeeded()};
}

PageOutcome PageSession::Test(const MemoSink& memo) {
    const DialogueResult result = TestConnection(link_, memo);
    return {TestOutcomeText(result), !result.Succeeded()};
}

PageOutcome PageSession::Reset(const MemoSink& memo) {
    const DialogueResult result = ResetEmulator(link_, memo);
    return {ResetOutcomeText(result), !result.Succeeded()};
}

} // namespace marbek::web
