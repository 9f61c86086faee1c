// A process that replaces a file and is ended by a second stop signal never
// leaves a temporary file behind, however the signals fall. Each round's
// child ends by itself after the first signal, so no wait here is unbounded.
#include "os/AtomicFile.h"
#include "os/StopSignals.h"
#include "support/TestFiles.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace marbek {
namespace {

namespace fs = std::filesystem;

// Forks a child that installs the stop signals and replaces path over and
// over until the first stop signal, then once more and ends, as a window
// writes its settings when the first signal closes it. (Two signals sent
// close together may arrive as one.)
pid_t StartReplacing(const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        (void)os::InstallStopSignals();
        const std::string content = "[System]\nBox=1\n;" + std::string(8000, '-') + "\n";
        while (os::StopSignalCount() == 0) {
            (void)os::ReplaceFile(path, content);
        }
        (void)os::ReplaceFile(path, content);
        ::_exit(0);
    }
    return pid;
}

// Waits, bounded, until the child has replaced the file once (its signal
// handlers are in place by then).
bool WaitForFirstReplace(const std::string& path) {
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fs::exists(path);
}

std::vector<std::string> LeftInFolder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(AtomicFileUnderStopSignals, SecondSignalNeverLeavesATemporaryFile) {
    test::TempDir dir;
    const std::string path = dir.File("marbek.INI");
    std::mt19937 random(25);
    std::uniform_int_distribution<int> gapUs(0, 3000);
    for (int round = 0; round < 40; ++round) {
        fs::remove(path);
        const pid_t child = StartReplacing(path);
        ASSERT_GT(child, 0);
        if (!WaitForFirstReplace(path)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "the child wrote nothing within 2 s, round " << round;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        ::kill(child, SIGTERM);
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random) / 10));
        ::kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                    (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "round " << round;
        EXPECT_EQ(LeftInFolder(dir.Path()), std::vector<std::string>{"marbek.INI"})
            << "round " << round;
        EXPECT_TRUE(test::ReadText(path).starts_with("[System]\nBox=1\n")) << "round " << round;
    }
}

} // namespace
} // namespace marbek
