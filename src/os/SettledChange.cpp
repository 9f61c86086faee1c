#include "SettledChange.h"

namespace marbek::os {

WatchWake WaitForSettledChange(FileWatch& watch, const std::string& path, int stopFd,
                               std::chrono::milliseconds settle) {
    const int settleMs = static_cast<int>(settle.count());
    for (;;) {
        if (watch.Wait(stopFd, -1) == FileWatch::Wake::Stop) {
            return WatchWake::Stopped;
        }
        FileState before = StatFile(path);
        for (;;) {
            const FileWatch::Wake wake = watch.Wait(stopFd, settleMs);
            if (wake == FileWatch::Wake::Stop) {
                return WatchWake::Stopped;
            }
            const FileState now = StatFile(path);
            if (wake == FileWatch::Wake::Quiet && now == before) {
                break;
            }
            before = now;
        }
        if (before.exists) {
            return WatchWake::Settled;
        }
    }
}

} // namespace marbek::os
