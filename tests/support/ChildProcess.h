#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace marbek::test {

// Where a child process's stderr goes.
enum class ErrorOutput {
    Inherit, // the test's own stderr
    Capture, // a pipe, read with ReadErrorLine and ReadErrorsToEnd
};

// A program running beside the test (such as orba-sim), its stdout readable
// line by line. Killed and reaped when the object goes.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv,
                          ErrorOutput errors = ErrorOutput::Inherit);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its stdout without the line feed; throws when none
    // comes within timeoutMs.
    [[nodiscard]] std::string ReadLine(int timeoutMs = 5000);

    // The process id, until Stop has reaped it.
    [[nodiscard]] pid_t Pid() const noexcept { return pid_; }

    // The same for its stderr (ErrorOutput::Capture).
    [[nodiscard]] std::string ReadErrorLine(int timeoutMs = 5000);

    // All of its stderr not read yet, up to its end (ErrorOutput::Capture,
    // after Stop); throws when the end does not come within timeoutMs.
    [[nodiscard]] std::string ReadErrorsToEnd(int timeoutMs = 5000);

    // Sends a signal and waits for the end; returns the exit status, or
    // 128 + the signal number when a signal ended it. Throws on a hang.
    int Stop(int signal, int timeoutMs = 5000);

  private:
    // One output of the child: its pipe and what was read but not taken.
    struct Output {
        int fd = -1;
        std::string pending;
    };
    using Deadline = std::chrono::steady_clock::time_point;

    // Appends what arrives before deadline to output.pending; false at the
    // end of the output. Throws when nothing comes in time.
    static bool ReadMore(Output& output, Deadline deadline);
    static std::string ReadLineOf(Output& output, int timeoutMs);

    pid_t pid_ = -1;
    Output out_;
    Output err_;
};

} // namespace marbek::test
