#include "WatchedSend.h"

#include "ConsoleOutput.h"
#include "DeviceCommands.h"
#include "app/ChangedFile.h"
#include "core/Utf8Path.h"
#include "os/SettledChange.h"
#include "os/StopSignals.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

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
std::string ShownFileName(const std::filesystem::path& path) {
    return ShownName(FileNamePart(path));
}

// Why a load was not sent. A file that is not whole yet is most likely still
// being written: the next change sends it.
std::string NotSentReason(const LoadReport& report, const std::filesystem::path& path) {
    const std::string unfinished = UnfinishedFileText(report, path);
    return unfinished.empty()
               ? ShownFileName(path) + " was not sent; the box keeps the image it had"
               : unfinished + ": not sent";
}

// While a send of the watch runs, the first stop signal is said at once:
// the send ends only at its next step, and a step may wait for seconds (the
// verify, an answer that does not come).
class StopNotice {
  public:
    StopNotice() : thread_([this] { Watch(); }) {}
    ~StopNotice() {
        {
            const std::lock_guard lock(mutex_);
            sendEnded_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    StopNotice(const StopNotice&) = delete;
    StopNotice& operator=(const StopNotice&) = delete;

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (
            !ended_.wait_for(lock, std::chrono::milliseconds(20), [this] { return sendEnded_; })) {
            if (os::StopSignalCount() > 0) {
                PrintStatusLine("stopping the send; the watch ends after it (again: at once)");
                return;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    bool sendEnded_ = false;
    std::thread thread_;
};

// One send of the watch, ended by a "result" of its own (as JSON); true
// when a stop signal cancelled it.
bool SendAndReport(const SendArgs& args, const WatchSend& send) {
    LoadReport report;
    SendEnd end;
    {
        const StopNotice notice;
        end = send(&report);
    }
    const bool cancelled = end.exitStatus >= kSignalExitBase; // said already: "send cancelled"
    // A log that is missing or incomplete was said already; the image went out.
    if (!end.sent && !cancelled) {
        PrintStatusLine(NotSentReason(report, args.load.file));
    }
    Out().EndCommand("send", end.exitStatus);
    return cancelled;
}

// Ends the watch with why it failed.
int WatchFailed(const std::string& why) {
    PrintStatusLine(why);
    return 1;
}

} // namespace

int RunWatchedSend(const SendArgs& args, const WatchSend& send) {
    const std::filesystem::path& path = args.load.file;
    // The watch names the file as text, as the system's calls take it.
    const std::string watched = Utf8FromPath(path);
    // Each send reads the file as it is once watched, not as the option
    // checks opened it before: a change made meanwhile is sent.
    (void)args.load.checked->Take();
    try {
        const Result<os::Waitable> stop = os::InstallStopSignals();
        if (!stop) {
            return WatchFailed(stop.Why());
        }
        // Watching starts before the first send, so that a change made
        // while it runs is not missed.
        Result<os::FileWatch> watch = os::FileWatch::Start(watched);
        if (!watch) {
            return WatchFailed(watch.Why());
        }
        if (SendAndReport(args, send)) {
            return 0; // a stopped send ends the watch as a stop signal does
        }
        std::cerr << "marbek-cli: watching " << ShownPath(path) << " (Ctrl-C ends)\n";
        for (;;) {
            const Result<os::WatchWake> wake = os::WaitForSettledChange(
                *watch, watched, *stop, std::chrono::milliseconds(args.settleMs));
            if (!wake) {
                return WatchFailed(wake.Why());
            }
            if (*wake == os::WatchWake::Stopped) {
                return 0;
            }
            Out().Print(LineItem(ClockTime() + " " + ShownFileName(path) + " changed: sending"));
            if (SendAndReport(args, send)) {
                return 0;
            }
        }
    } catch (const std::exception& e) {
        return WatchFailed(e.what());
    }
}

} // namespace marbek::cli
