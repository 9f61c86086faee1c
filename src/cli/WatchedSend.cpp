#include "WatchedSend.h"

#include "ConsoleOutput.h"
#include "DeviceCommands.h"
#include "app/ChangedFile.h"
#include "os/SettledChange.h"
#include "os/StopSignals.h"

#include <ctime>
#include <exception>
#include <iostream>

namespace marbek::cli {
namespace {

std::string ClockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    return std::strftime(text, sizeof text, "%H:%M:%S", &local) > 0 ? text : "";
}

// The file's name as a line may show it.
std::string ShownFileName(const std::string& path) {
    return ShownName(FileNamePart(path));
}

// Why a load was not sent. A file that is not whole yet is most likely still
// being written: the next change sends it.
std::string NotSentReason(const LoadReport& report, const std::string& path) {
    const std::string unfinished = UnfinishedFileText(report, path);
    return unfinished.empty()
               ? ShownFileName(path) + " was not sent; the box keeps the image it had"
               : unfinished + ": not sent";
}

// One send of the watch, ended by a "result" of its own; true when a
// second stop signal cancelled it (the watch's own result says so).
bool SendAndReport(const SendArgs& args, Link& link) {
    LoadReport report;
    const SendEnd end = SendFileOnce(args, link, &report);
    if (end.exitStatus >= kSignalExitBase) {
        return true; // said already: "send cancelled"
    }
    // A log that is missing or incomplete was said already; the image went out.
    if (!end.sent) {
        PrintStatusLine(NotSentReason(report, args.load.file));
    }
    Out().EndCommand("send", end.exitStatus);
    return false;
}

// Ends the watch with why it failed.
int WatchFailed(const std::string& why) {
    PrintStatusLine(why);
    return 1;
}

} // namespace

int RunWatchedSend(const SendArgs& args) {
    const std::string& path = args.load.file;
    try {
        const Result<os::Waitable> stop = os::InstallStopSignals();
        if (!stop) {
            return WatchFailed(stop.Why());
        }
        // Watching starts before the first send, so that a change made
        // while it runs is not missed.
        Result<os::FileWatch> watch = os::FileWatch::Start(path);
        if (!watch) {
            return WatchFailed(watch.Why());
        }
        // The first stop signal ends the watch after the running send; a
        // second cancels that send; a third ends the process at once.
        os::SetStopSignalsThatKill(3);
        LinkSession session(args.port, 2);
        if (SendAndReport(args, session.GetLink())) {
            return kSignalExitBase + os::FirstStopSignal();
        }
        std::cerr << "marbek-cli: watching " << ShownName(path) << " (Ctrl-C ends)\n";
        for (;;) {
            const Result<os::WatchWake> wake = os::WaitForSettledChange(
                *watch, path, *stop, std::chrono::milliseconds(args.settleMs));
            if (!wake) {
                return WatchFailed(wake.Why());
            }
            if (*wake == os::WatchWake::Stopped) {
                return 0;
            }
            Out().Print(LineItem(ClockTime() + " " + ShownFileName(path) + " changed: sending"));
            if (SendAndReport(args, session.GetLink())) {
                return kSignalExitBase + os::FirstStopSignal();
            }
        }
    } catch (const std::exception& e) {
        return WatchFailed(e.what());
    }
}

} // namespace marbek::cli
