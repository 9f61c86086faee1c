#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace marbek::test {

// A program running beside the test (such as orba-sim), its stdout readable
// line by line. Killed and reaped when the object goes.
class ChildProcess {
  public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its stdout without the line feed; throws when none
    // comes within timeoutMs.
    [[nodiscard]] std::string ReadLine(int timeoutMs = 5000);

    // The process id, until Stop has reaped it.
    [[nodiscard]] pid_t Pid() const noexcept { return pid_; }

    // Sends a signal and waits for the end; returns the exit status, or
    // 128 + the signal number when a signal ended it. Throws on a hang.
    int Stop(int signal, int timeoutMs = 5000);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

} // namespace marbek::test
