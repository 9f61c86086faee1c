// The transfer log files through the real programs: names that are not a
// regular file, a full disk, and a marbek-cli killed in the middle of a
// transfer. The log never hangs a send, never writes through a link, holds
// every line shown so far, and a log the user asked for that is missing or
// incomplete is said on stderr and fails the command.
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using Strings = std::vector<std::string>;

// `timeout` ends a hung command with this status.
constexpr int kTimedOut = 124;
// The full-disk script's status when it cannot mount its file system.
constexpr int kCannotMount = 97;

// The lines from the first one that starts with prefix on.
Strings From(const Strings& lines, const std::string& prefix) {
    const auto first = std::find_if(lines.begin(), lines.end(), [&prefix](const std::string& line) {
        return line.starts_with(prefix);
    });
    return {first, lines.end()};
}

bool StartsWith(const Strings& lines, const Strings& prefix) {
    return lines.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), lines.begin());
}

class LogFiles : public testing::Test {
  protected:
    // marbek-cli in the scratch folder against the built-in simulator,
    // bounded so that a hang fails instead of stopping the suite.
    [[nodiscard]] test::ProcessResult Cli(const std::string& args) const {
        return test::RunCommand("cd " + ShellQuote(dir.Path().string()) + " && timeout 60 " +
                                ShellQuote(MARBEK_CLI) + " " + args + " --simulator");
    }

    // A 300-byte binary image; its path, quoted for the shell.
    [[nodiscard]] std::string Image() const {
        const std::string path = dir.File("rom.bin");
        test::WriteBytes(path, test::RandomBytes(3, 300));
        return ShellQuote(path);
    }

    test::TempDir dir;
};

// ---- names that are not a regular file ----

struct PlaceCase {
    const char* name;
    std::function<void(const fs::path& log, const fs::path& dir)> make;
    std::string reason;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedPlaces : public LogFiles, public testing::WithParamInterface<PlaceCase> {};

TEST_P(RefusedPlaces, AreSaidTheSendFinishesAndTheCommandFails) {
    const PlaceCase& c = GetParam();
    for (const auto& [command, logName, lastLine] :
         {std::tuple{"send --log " + Image(), "EpromOrbaMem1.log", "End Data transfer"},
          std::tuple{std::string("switch 2 --log"), "EpromOrbaSwitch2.log", " Switch ok"}}) {
        const fs::path log = dir.Path() / logName;
        c.make(log, dir.Path());
        const auto before = fs::symlink_status(log).type();
        const bool regular = before == fs::file_type::regular;
        const std::string textBefore = regular ? test::ReadText(log.string()) : "";

        const auto run = Cli(command);
        ASSERT_NE(run.exitCode, kTimedOut) << command << ": the send hung";
        EXPECT_EQ(run.exitCode, 1) << command << "\n" << run.out << run.err;
        const std::string line = std::string("Logfile ") + logName + " not written: " + c.reason;
        const Strings lines = From(test::Lines(run.out), "Logfile ");
        ASSERT_GE(lines.size(), 2U) << run.out;
        EXPECT_EQ(lines.front(), line);
        EXPECT_TRUE(lines[1].starts_with("Date emulation: ")) << lines[1];
        EXPECT_EQ(lines.back(), lastLine) << "the transfer went on";
        EXPECT_EQ(run.err, "marbek-cli: " + line + "\n");
        EXPECT_EQ(fs::symlink_status(log).type(), before);
        if (regular) {
            EXPECT_EQ(test::ReadText(log.string()), textBefore) << "written through";
        }
    }
    EXPECT_EQ(test::ReadText(dir.File("target.txt")), "someone else's\n");
}

void WriteTarget(const fs::path& dir) {
    test::WriteText((dir / "target.txt").string(), "someone else's\n");
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedPlaces,
    testing::Values(
        // Opened the old way, a FIFO waits for a reader forever, before the port opens.
        PlaceCase{"Fifo",
                  [](const fs::path& log, const fs::path& dir) {
                      WriteTarget(dir);
                      ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
                  },
                  "Is a FIFO"},
        PlaceCase{"SymbolicLink",
                  [](const fs::path& log, const fs::path& dir) {
                      WriteTarget(dir);
                      fs::create_symlink(dir / "target.txt", log);
                  },
                  "Is a symbolic link"},
        PlaceCase{"Directory",
                  [](const fs::path& log, const fs::path& dir) {
                      WriteTarget(dir);
                      fs::create_directory(log);
                  },
                  "Is a directory"},
        // Written through, the other name's file would be emptied and filled.
        PlaceCase{"HardLinkToAnotherFile",
                  [](const fs::path& log, const fs::path& dir) {
                      WriteTarget(dir);
                      fs::create_hard_link(dir / "target.txt", log);
                  },
                  "Is a hard link"},
        // Refused for root as well, whom the kernel would let write it.
        PlaceCase{"ReadOnlyFile",
                  [](const fs::path& log, const fs::path& dir) {
                      WriteTarget(dir);
                      test::WriteText(log.string(), "a log kept on purpose\n");
                      fs::permissions(log, fs::perms::owner_read | fs::perms::group_read |
                                               fs::perms::others_read);
                  },
                  "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogFiles, WatchingGoesOnAndDoesNotCallTheImageUnsent) {
    ASSERT_EQ(::mkfifo(dir.File("EpromOrbaMem1.log").c_str(), 0600), 0);
    test::ChildProcess watcher({"/bin/sh", "-c",
                                "cd " + ShellQuote(dir.Path().string()) + " && exec " +
                                    ShellQuote(MARBEK_CLI) + " send --watch --log --simulator " +
                                    Image() + " 2>&1"});
    Strings lines;
    do {
        lines.push_back(watcher.ReadLine(20000));
    } while (!lines.back().starts_with("marbek-cli: watching "));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "marbek-cli: Logfile EpromOrbaMem1.log not written: Is a FIFO"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "End Data transfer"), lines.end());
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("was not sent"), std::string::npos) << line;
    }
    EXPECT_EQ(watcher.Stop(SIGINT), 0);
}

// ---- a full disk ----

// Runs marbek-cli with args in a working folder on a tmpfs of 64 KB that a
// filler file has filled, in a mount namespace of its own (the mount ends
// with it). Root mounts there directly; others through a user namespace.
// Afterwards the log file is copied to saved.log in the scratch folder.
class FullDisk : public LogFiles {
  protected:
    [[nodiscard]] test::ProcessResult CliOnFullDisk(const std::string& args,
                                                    const std::string& logName) const {
        const std::string mountPoint = dir.File("full");
        fs::create_directory(mountPoint);
        const std::string script =
            "mount -t tmpfs -o size=64k marbek-full " + ShellQuote(mountPoint) + " || exit " +
            std::to_string(kCannotMount) + "; cd " + ShellQuote(mountPoint) +
            " && { head -c 1048576 /dev/zero >filler 2>/dev/null; timeout 60 " +
            ShellQuote(MARBEK_CLI) + " " + args + " --simulator; status=$?; cp " + logName + " " +
            ShellQuote(dir.File("saved.log")) + "; exit $status; }";
        const std::string unshare =
            ::geteuid() == 0 ? "unshare --mount" : "unshare --user --map-root-user --mount";
        return test::RunCommand(unshare + " sh -c " + ShellQuote(script));
    }
};

TEST_F(FullDisk, SaysOnceThatTheLogIsIncompleteAndFails) {
    for (const auto& [command, logName, lastLine] :
         {std::tuple{"send --log " + Image(), "EpromOrbaMem1.log", "End Data transfer"},
          std::tuple{std::string("switch 1 --log"), "EpromOrbaSwitch1.log", " Switch ok"}}) {
        const auto run = CliOnFullDisk(command, logName);
        if (run.exitCode == kCannotMount || run.err.starts_with("unshare: ")) {
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root or user namespaces): "
                         << run.err;
        }
        ASSERT_NE(run.exitCode, kTimedOut) << command << ": the send hung";
        EXPECT_EQ(run.exitCode, 1) << command << "\n" << run.out << run.err;
        const std::string line =
            std::string("Logfile ") + logName + " incomplete: No space left on device";
        const Strings lines = From(test::Lines(run.out), "Date emulation: ");
        ASSERT_GE(lines.size(), 2U) << run.out;
        EXPECT_EQ(lines[1], line) << "right after the first line, which did not fit";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << run.out;
        EXPECT_EQ(lines.back(), lastLine) << "the transfer went on";
        EXPECT_EQ(run.err, "marbek-cli: " + line + "\n");
        Strings shown = lines;
        shown.erase(shown.begin() + 1);
        EXPECT_TRUE(StartsWith(shown, test::Lines(test::ReadText(dir.File("saved.log")))))
            << "the file holds the first lines only";
    }
}

// ---- killed in the middle of a transfer ----

class KilledSends : public testing::TestWithParam<int> {
  protected:
    test::TempDir dir;
};

TEST_P(KilledSends, LeaveEveryLineShownInTheLog) {
    const int signal = GetParam();
    const std::string image = dir.File("image.bin");
    test::WriteBytes(image, test::RandomBytes(5, 65536));
    // At the emulated line speed, 64 KB take about 13 s: the send is still
    // running when it is stopped after the EPROM type.
    test::ChildProcess box({MARBEK_ORBA_SIM, "--pace"});
    const std::string device = box.ReadLine();
    test::ChildProcess send({"/bin/sh", "-c",
                             "cd " + ShellQuote(dir.Path().string()) + " && exec " +
                                 ShellQuote(MARBEK_CLI) + " send --log --type 27512 --port " +
                                 ShellQuote(device) + " " + ShellQuote(image)});
    Strings shown;
    do {
        shown.push_back(send.ReadLine(20000));
    } while (shown.back() != "EPROM Type 27512 aktiv");

    EXPECT_EQ(send.Stop(signal), 128 + signal) << "the send ended before it was stopped";
    const Strings sendLines = From(shown, "Date emulation: ");
    ASSERT_GE(sendLines.size(), 10U);
    const Strings logLines = test::Lines(test::ReadText(dir.File("EpromOrbaMem1.log")));
    EXPECT_TRUE(StartsWith(logLines, sendLines)) << logLines.size() << " lines in the log";
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledSends, testing::Values(SIGKILL, SIGINT),
                         [](const auto& info) { return info.param == SIGKILL ? "Kill" : "CtrlC"; });

} // namespace
} // namespace marbek
