#include "os/StopSignals.h"

#include "core/win/WideText.h"
#include "os/win/Waitable.h"

#include <atomic>
#include <csignal>
#include <windows.h>

namespace marbek::os {
namespace {

// The console's control events take the place of the stop signals, with
// the numbers a shell on Linux would report: Ctrl-C and Ctrl-Break are
// SIGINT, a closed console window, a log-off and a shutdown are SIGTERM.
std::atomic<int> gStopCount{0};
std::atomic<int> gFirstSignal{0};
std::atomic<int> gKillCount{2};
std::atomic<HANDLE> gStopEvent{nullptr};
std::atomic<int> gEndDeferred{0}; // StopSignalEndDeferred objects alive

int SignalOf(DWORD event) noexcept {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
}

// Runs on a thread of its own that the system starts for each event.
BOOL WINAPI OnControlEvent(DWORD event) {
    const int count = gStopCount.fetch_add(1) + 1;
    int none = 0;
    (void)gFirstSignal.compare_exchange_strong(none, SignalOf(event));
    if (count >= gKillCount.load()) {
        // Asked again: the program did not get round to stopping. The
        // system's own handler ends the process, once the work that must not
        // be cut off has finished (this thread may wait for it).
        while (gEndDeferred.load() > 0) {
            ::Sleep(1);
        }
        return FALSE;
    }
    ::SetEvent(gStopEvent.load());
    // For a closed console window, a log-off or a shutdown the system ends
    // the process once this returns; the stop has been asked for, and the
    // port is closed by the system with the process.
    return TRUE;
}

} // namespace

int StopSignalCount() noexcept {
    return gStopCount.load();
}

int FirstStopSignal() noexcept {
    return gFirstSignal.load();
}

void SetStopSignalsThatKill(int count) noexcept {
    gKillCount.store(count);
}

StopSignalEndDeferred::StopSignalEndDeferred() noexcept {
    gEndDeferred.fetch_add(1);
}

StopSignalEndDeferred::~StopSignalEndDeferred() {
    gEndDeferred.fetch_sub(1);
}

Result<Waitable> InstallStopSignals() {
    if (HANDLE event = gStopEvent.load()) {
        return Waitable::Native::FromHandle(event);
    }
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        return Failure{"cannot make the stop event: " + SystemErrorText(::GetLastError())};
    }
    gStopEvent.store(event);
    if (!::SetConsoleCtrlHandler(OnControlEvent, TRUE)) {
        return Failure{"cannot handle Ctrl-C: " + SystemErrorText(::GetLastError())};
    }
    return Waitable::Native::FromHandle(event);
}

} // namespace marbek::os
