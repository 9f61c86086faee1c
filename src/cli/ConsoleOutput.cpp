#include "ConsoleOutput.h"

#include "app/ProgressText.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace marbek::cli {
namespace {

// A progress line is on the terminal without its line end: whatever is
// printed next must start on a line of its own.
bool gProgressLineOpen = false;
// The console's lines come from more than one thread (a watch's stop
// notice, a split send's boxes): one at a time.
std::mutex gConsole;

void EndProgressLine() {
    if (gProgressLineOpen) {
        gProgressLineOpen = false;
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

} // namespace

MemoSink StdoutMemo(bool quiet) {
    if (quiet) {
        return [](const std::string&) {};
    }
    return [](const std::string& line) {
        const std::lock_guard lock(gConsole);
        EndProgressLine();
        std::cout << line << std::endl;
    };
}

ProgressSink TerminalProgress(bool quiet) {
    if (quiet || ::isatty(STDOUT_FILENO) == 0 || ::isatty(STDERR_FILENO) == 0) {
        return {};
    }
    const auto nowMs = [] {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    };
    return [nowMs, timer = ProgressTimer(nowMs())](const FrameProgress& progress) mutable {
        const std::lock_guard lock(gConsole);
        // Padded, so that a shorter line covers a longer one before it.
        std::fprintf(stderr, "\r%-60s", timer.Line(progress, nowMs()).c_str());
        gProgressLineOpen = true;
        if (progress.sent >= progress.total) {
            EndProgressLine();
        }
        std::fflush(stderr);
    };
}

void PrintStatusLine(const std::string& text) {
    const std::lock_guard lock(gConsole);
    EndProgressLine();
    std::cerr << "marbek-cli: " << text << '\n';
}

} // namespace marbek::cli
