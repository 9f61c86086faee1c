#include "ConsoleOutput.h"

#include "ProgressLine.h"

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
        const std::lock_guard lock(mutex_);
        EndProgressLine();
        std::cout << PortPrefix(tag) << item.text << std::endl;
    }

    ProgressSink Progress(bool quiet, const std::vector<JsonField>&) override {
        return TerminalProgress(quiet);
    }

    bool Json() const noexcept override { return false; }

  private:
    std::mutex mutex_; // a split send's boxes print from threads of their own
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
    using Clock = std::chrono::steady_clock;
    return [start = Clock::now()](const FrameProgress& progress) mutable {
        if (progress.sent == 0) {
            start = Clock::now(); // the frames begin
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // Padded, so that a shorter line covers a longer one before it.
        std::fprintf(stderr, "\r%-60s", ProgressLineText(progress, std::uint64_t(elapsed)).c_str());
        gProgressLineOpen = true;
        if (progress.sent >= progress.total) {
            EndProgressLine();
        }
        std::fflush(stderr);
    };
}

void PrintStatusLine(const std::string& text) {
    EndProgressLine();
    std::cerr << "marbek-cli: " << text << '\n';
    Out().NoteLastLine(text);
}

void PrintWarningLine(const std::string& text) {
    EndProgressLine();
    std::cerr << "marbek-cli: " << (text.starts_with("Warning") ? "" : "warning: ") << text << '\n';
    if (Out().Json()) {
        Out().Print(WarningItem(text));
    }
}

} // namespace marbek::cli
