/*
 * Runs a program with its stdout, and on request its stderr, connected to pipes, and hands the
 * output back by line under a time limit. Both line readers go through ReadLineOf, which has
 * ReadMore add chunks to the pending text of that output until a line feed is there. Stop ends and
 * reaps the child and sets pid_ to -1, which tells the destructor that nothing is left to kill.
 * Errors can be read to their end only once no process holds the write end, so Stop comes before
 * ReadErrorsToEnd.
 */
#include "ChildProcess.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace marbek::test {
namespace {

// A pipe whose write end becomes the child's file descriptor target.
void Redirect(posix_spawn_file_actions_t& actions, const int (&pipeFds)[2], int target) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], target);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
}

void ClosePipe(const int (&pipeFds)[2]) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, ErrorOutput errors) {
    int outFds[2];
    // -1 stands for no pipe; without capture err_.fd keeps the same value and the destructor skips
    // it.
    int errFds[2] = {-1, -1};
    const bool capture = errors == ErrorOutput::Capture;
    if (::pipe(outFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (capture && ::pipe(errFds) != 0) {
        ClosePipe(outFds);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Redirect(actions, outFds, STDOUT_FILENO);
    if (capture) {
        Redirect(actions, errFds, STDERR_FILENO);
    }
    // posix_spawn takes char* but does not change the strings, so the cast is sound. The pointers
    // lead into argv, which outlives the call.
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int error = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    // The parent must give up its write ends after the spawn. While it held one, a read would
    // never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outFds[1]);
    out_.fd = outFds[0];
    if (capture) {
        ::close(errFds[1]);
        err_.fd = errFds[0];
    }
    // A constructor that throws gets no destructor call, so the read ends are closed here.
    if (error != 0) {
        ::close(out_.fd);
        if (capture) {
            ::close(err_.fd);
        }
        throw std::runtime_error("cannot start " + argv.front());
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_.fd);
    if (err_.fd >= 0) {
        ::close(err_.fd);
    }
}

bool ChildProcess::ReadMore(Output& output, Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{output.fd, POLLIN, 0};
    // At the end of the output poll reports a hang-up, which is above 0, so that case reaches the
    // read and returns false instead of throwing. Less than 1 ms left rounds down to 0 and counts
    // as too late.
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
        throw std::runtime_error("no line from the child process");
    }
    char chunk[256];
    const ssize_t n = ::read(output.fd, chunk, sizeof chunk);
    if (n <= 0) {
        return false;
    }
    output.pending.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string ChildProcess::ReadLineOf(Output& output, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // One deadline covers all chunks of the line. After a chunk "a\nb\nc" this call returns "a"
    // and keeps "b\nc", and the next returns "b" without touching the pipe.
    while (output.pending.find('\n') == std::string::npos) {
        if (!ReadMore(output, deadline)) {
            throw std::runtime_error("the child process closed its output");
        }
    }
    const std::size_t end = output.pending.find('\n');
    std::string line = output.pending.substr(0, end);
    output.pending.erase(0, end + 1);
    return line;
}

std::string ChildProcess::ReadLine(int timeoutMs) {
    return ReadLineOf(out_, timeoutMs);
}

std::string ChildProcess::ReadErrorLine(int timeoutMs) {
    return ReadLineOf(err_, timeoutMs);
}

std::string ChildProcess::ReadErrorsToEnd(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ReadMore(err_, deadline)) {
    }
    return std::exchange(err_.pending, {});
}

int ChildProcess::Stop(int signal, int timeoutMs) {
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // waitpid returns 0 while the child runs. If the deadline passes, pid_ is still set, so the
    // destructor kills the child.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the child process does not end");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    // A child ended by SIGKILL (9), for example, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace marbek::test
