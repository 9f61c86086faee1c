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

// The "port" of a box's tag, as the text output puts it before each line.
std::string PortPrefix(const std::vector<JsonField>& tag) {
    for (const JsonField& field : tag) {
        if (const auto* port = std::get_if<std::string>(&field.value);
            field.name == "port" && port) {
            return *port + ": ";
        }
    }
    return {};
}

class TextOutput final : public CommandOutput {
  public:
    void Print(const OutputItem& item, const std::vector<JsonField>& tag) override {
        if (item.text.empty()) {
            return; // said on stderr, or for scripts only
        }
        const std::lock_guard lock(gConsole);
        EndProgressLine();
        std::cout << PortPrefix(tag) << item.text << std::endl;
    }

    ProgressSink Progress(bool quiet, const std::vector<JsonField>&) override {
        return TerminalProgress(quiet);
    }

    bool Json() const noexcept override { return false; }
};

} // namespace

std::unique_ptr<CommandOutput> MakeTextOutput() {
    return std::make_unique<TextOutput>();
}

MemoSink StdoutMemo(bool quiet) {
    if (quiet) {
        return [](const std::string&) {};
    }
    return [](const std::string& line) { Out().Print(LineItem(line)); };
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
    {
        const std::lock_guard lock(gConsole);
        EndProgressLine();
        std::cerr << "marbek-cli: " << text << '\n';
    }
    Out().NoteLastLine(text);
}

void PrintWarningLine(const std::string& text) {
    {
        const std::lock_guard lock(gConsole);
        EndProgressLine();
        std::cerr << "marbek-cli: " << (text.starts_with("Warning") ? "" : "warning: ") << text
                  << '\n';
    }
    if (Out().Json()) {
        Out().Print(WarningItem(text));
    }
}

} // namespace marbek::cli
