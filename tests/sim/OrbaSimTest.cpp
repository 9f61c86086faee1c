// orba-sim end to end: the real program on a real pseudo-terminal, talked
// to through the device path it prints, the way a host opens a serial port.

#include "BoxTalk.h"
#include "core/Crc16.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace marbek::sim::test {
namespace {

namespace fs = std::filesystem;
using marbek::test::Bytes;
using marbek::test::TempDir;

// Waits up to ms for fd to become readable.
bool Readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // A hang-up counts as readable too, so the caller goes on to read and meets the end of the
    // data at once instead of sitting out the timeout. A timeout (0) and a failed poll (-1) both
    // give false.
    return ::poll(&p, 1, ms) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// orba-sim as a child process; killed if a test leaves it running.
class OrbaSim {
  public:
    explicit OrbaSim(const std::vector<std::string>& options) {
        // words owns the text that argv points into, so it must be complete before the loop takes
        // the pointers and must live until posix_spawn returns.
        std::vector<std::string> words{MARBEK_ORBA_SIM};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);

        int out[2];
        if (::pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        ::posix_spawn_file_actions_addclose(&actions, out[0]);
        // posix_spawn returns its error number instead of setting errno, and it does not search
        // PATH, so the first word must be a usable path.
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Only the read end stays open here. With the parent's write end closed, a child that dies
        // early ends the read in FirstLine instead of running it into the timeout.
        out_ = out[0];
        if (error != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start orba-sim");
        }
    }

    ~OrbaSim() {
        // Wait sets pid_ to -1 once it has reaped the child, so this branch is for a child not yet
        // reaped. Without the test, kill(-1) would signal every process the user may signal.
        // SIGKILL cannot be caught, so the blocking waitpid comes back.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }

    OrbaSim(const OrbaSim&) = delete;
    OrbaSim& operator=(const OrbaSim&) = delete;

    // The first line of stdout without its line feed; empty when none came
    // within 5 s.
    std::string FirstLine() {
        std::string line;
        char c = 0;
        // Reading one byte at a time leaves whatever follows the line feed in the pipe. The 5 s
        // limit starts again for each byte, and when the output ends early the part read so far is
        // returned.
        while (Readable(out_, 5000) && ::read(out_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }

    // Sends the signal and returns the exit status, -1 when it did not exit
    // normally within 5 s.
    int Stop(int signal = SIGTERM) {
        ::kill(pid_, signal);
        return Wait();
    }

    // Waits for the process to end by itself, at most 5 s.
    int Wait() {
        // 500 polls about 10 ms apart make up the 5 s. With WNOHANG, waitpid returns 0 at once
        // while the child still runs.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // The child is reaped and the system may reuse its id, so the destructor must not
                // signal it any more.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10'000);
        }
        // pid_ keeps its value here, which leaves killing and reaping the hung child to the
        // destructor.
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// The host's side: the device opened raw, as a serial port would be.
class Device {
  public:
    // O_NOCTTY keeps the device from becoming the test process's controlling terminal, where a
    // hang-up could send the test SIGHUP.
    explicit Device(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot open " + path);
        }
        // A terminal in its usual mode may echo input, hold it back until a line feed and turn CR
        // into LF. That would break the one-character answers and Query's wait for CR. The flush
        // then drops anything queued before raw mode was set.
        termios raw{};
        ::tcgetattr(fd_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd_, TCSANOW, &raw);
        ::tcflush(fd_, TCIOFLUSH);
    }
    ~Device() { ::close(fd_); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Writes text and reads until count bytes came or 2 s passed.
    std::string Exchange(std::string_view text, std::size_t count) {
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            return "<write failed>";
        }
        return Read(count);
    }

    std::string Read(std::size_t count) {
        std::string got;
        char chunk[512];
        // The 2 s limit applies to each wait, not to the whole read. One chunk can carry more than
        // was asked for, so the result may be longer than count, and an unexpected extra byte then
        // shows up in the caller's comparison.
        while (got.size() < count && Readable(fd_, 2000)) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Writes a query and reads its reply up to and including CR (2 s at most).
    std::string Query(std::string_view text) {
        if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            return "<write failed>";
        }
        std::string got;
        char c = 0;
        // Single-byte reads stop exactly at CR and leave later bytes for the next call. After a
        // timeout the text comes back without its CR, so a comparison with the full reply fails.
        while ((got.empty() || got.back() != '\r') && Readable(fd_, 2000) &&
               ::read(fd_, &c, 1) == 1) {
            got += c;
        }
        return got;
    }

    // Sends a command the way the host does: one character, then its answer.
    std::string Command(std::string_view command) {
        std::string answers;
        // Each character waits for its answer before the next one goes out, so "#00000100"
        // collects nine answers, to be compared with Acks(9). A missing answer adds nothing and
        // costs the 2 s wait.
        for (const char c : command) {
            answers += Exchange(std::string_view(&c, 1), 1);
        }
        return answers;
    }

    [[nodiscard]] int Fd() const { return fd_; }

  private:
    int fd_;
};

TEST(OrbaSim, DownloadOverThePseudoTerminal) {
    TempDir dir;
    OrbaSim sim(
        {"--sram-out", dir.File("sram.bin"), "--transcript-out", dir.File("transcript.txt")});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    const std::uint8_t data[] = {0x12, 0x34, 0x56};
    {
        Device device(path);
        EXPECT_EQ(device.Command("D"), kAck);
        EXPECT_EQ(device.Query("1"), std::string(kDefaultFirmware) + "\r");
        EXPECT_EQ(device.Command("#00000100"), Acks(9));
        EXPECT_EQ(device.Command("M2"), Acks(2));
        EXPECT_EQ(device.Command("E5"), Acks(2));
        EXPECT_EQ(device.Command("S00000003"), Acks(9));
        EXPECT_EQ(device.Command("W"), kAck);
        // The data goes out in a single write and gets one answer for the whole record, unlike the
        // commands around it: 03 is the count, 12 34 56 are the bytes.
        EXPECT_EQ(device.Exchange("03123456", 1), kAck);
        EXPECT_EQ(device.Command("&" + Hex(Crc16Of(data), 4)), Acks(5));
        EXPECT_EQ(device.Command("J00000100"), Acks(9));
        EXPECT_EQ(device.Query("U"), "Half 2 active, emulation on, 3 bytes at 0100 in half 2\r");
    }
    EXPECT_EQ(sim.Stop(SIGTERM), 0);

    const Bytes sram = marbek::test::ReadBytes(dir.File("sram.bin"));
    // The 0x20000 bytes are two halves of 0x10000 each. Half 2 begins at 0x10000, so address
    // 0x0100 in it is file offset 0x10100. The same address in half 1, offset 0x00100, must still
    // read 0xFF.
    ASSERT_EQ(sram.size(), 0x20000U);
    EXPECT_EQ(sram[0x10100], 0x12);
    EXPECT_EQ(sram[0x10101], 0x34);
    EXPECT_EQ(sram[0x10102], 0x56);
    EXPECT_EQ(sram[0x00100], 0xFF);
    const Bytes transcript = marbek::test::ReadBytes(dir.File("transcript.txt"));
    // The transcript holds what the host sent, byte for byte and in order, with none of the
    // answers.
    EXPECT_EQ(std::string(transcript.begin(), transcript.end()),
              "D1#00000100M2E5S00000003W03123456&" + Hex(Crc16Of(data), 4) + "J00000100U");
}

TEST(OrbaSim, HostMayCloseAndOpenAgain) {
    OrbaSim sim({"--verify-delay", "20"});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    {
        Device device(path);
        EXPECT_EQ(device.Command("I2"), Acks(2));
    }
    {
        // The half selected with I2 before the close must still be active on this second open,
        // which the reply to U shows below.
        Device device(path);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(device.Command("V"), kAck);
        // The bound sits 1 ms under the 20 ms asked for, which leaves room for rounding in the
        // delay.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
        EXPECT_EQ(device.Query("U"), "Half 2 active, emulation off, nothing loaded\r");
    }
    EXPECT_EQ(sim.Stop(SIGINT), 0);
}

TEST(OrbaSim, OptionsShapeTheAnswers) {
    // The stray byte is tied to the count of bytes sent: 2, Q and D are the first three, so X is
    // the fourth and draws 0x42, the letter B.
    OrbaSim sim({"--firmware", "ABCD", "--crystal", "12 MHz", "--status", "busy", "--nak-on", "D",
                 "--stray-at", "4", "--stray-byte", "0x42", "--no-cr-on", "U", "--pace"});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    Device device(path);
    EXPECT_EQ(device.Query("2"), "ABCD\r");
    EXPECT_EQ(device.Query("Q"), "12 MHz\r");
    EXPECT_EQ(device.Command("D"), kNak);
    EXPECT_EQ(device.Command("X"), "B");
    // Without its CR the reply to U has no end that Query could wait for, so this reads by length:
    // four characters of "busy" and one for the answer to D.
    EXPECT_EQ(device.Exchange("UD", 5), "busy" + kNak);
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(OrbaSim, EmptyStatusIsAReplyOfCrAlone) {
    OrbaSim sim({"--status", ""});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    Device device(path);
    EXPECT_EQ(device.Query("U"), "\r");
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(OrbaSim, HangUpClosesTheDevice) {
    TempDir dir;
    OrbaSim sim({"--hangup-after", "2", "--transcript-out", dir.File("transcript.txt")});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    Device device(path);
    EXPECT_EQ(device.Command("D"), kAck);
    // A plain write, because this second byte triggers the hang-up and Command would wait for an
    // answer.
    ASSERT_EQ(::write(device.Fd(), "D", 1), 1);
    // The program ends by itself and the host's side of the line is dead.
    EXPECT_EQ(sim.Wait(), 0);
    char c = 0;
    // End of file (0) and an error (-1) both count as a dead line; only data would fail the test.
    EXPECT_LE(::read(device.Fd(), &c, 1), 0);
    const Bytes transcript = marbek::test::ReadBytes(dir.File("transcript.txt"));
    // The byte that set off the hang-up is recorded as well, hence two.
    EXPECT_EQ(std::string(transcript.begin(), transcript.end()), "DD");
}

TEST(OrbaSim, LinkPointsAtTheDeviceWhileItRuns) {
    TempDir dir;
    const std::string link = dir.File("orba");
    OrbaSim sim({"--link", link});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link).string(), path);
    {
        Device device(link);
        EXPECT_EQ(device.Command("D"), kAck);
    }
    EXPECT_EQ(sim.Stop(), 0);
    // symlink_status looks at the link itself. A plain exists(link) would follow it to the device,
    // which is gone by now, and so would report false even for a link left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(OrbaSim, StaleLinkIsReplaced) {
    TempDir dir;
    const std::string link = dir.File("orba");
    // The target does not exist, as after a run that left its link behind. By the time the path is
    // printed, the link must point at the new device.
    fs::create_symlink("/nonexistent/device", link);
    OrbaSim sim({"--link", link});
    const std::string path = sim.FirstLine();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::read_symlink(link).string(), path);
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(OrbaSim, LinkNeverReplacesAFile) {
    TempDir dir;
    const std::string file = dir.File("orba");
    marbek::test::WriteText(file, "keep me");
    // This run is expected to end by itself, so it goes through RunCommand, which gives the exit
    // code and both outputs.
    const auto result = marbek::test::RunCommand(std::string(MARBEK_ORBA_SIM) + " --link " +
                                                 marbek::test::ShellQuote(file));
    // Exit code 1 marks a failure at run time; the usage errors below end with 2.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("not a symbolic link"), std::string::npos) << result.err;
    const Bytes kept = marbek::test::ReadBytes(file);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

// name becomes part of the test's name, so it must be unique and made of letters and digits only.
// options is pasted into a shell command line as it stands.
struct UsageCase {
    const char* name;
    std::string options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const UsageCase& c, std::ostream* out) {
    *out << c.options;
}

class OrbaSimUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(OrbaSimUsage, BadOptionIsAUsageError) {
    const auto result =
        marbek::test::RunCommand(std::string(MARBEK_ORBA_SIM) + " " + GetParam().options);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
}

// The values sit just outside what is accepted where there is a limit: byte 0 for a count that
// starts at 1, and 256 where a byte ends at 255.
INSTANTIATE_TEST_SUITE_P(Options, OrbaSimUsage,
                         testing::Values(UsageCase{"ByteZero", "--nak-at 0"},
                                         UsageCase{"ByteNotANumber", "--silent-from x"},
                                         UsageCase{"DelayWithoutMs", "--delay-at 5"},
                                         UsageCase{"DelayBadMs", "--delay-at 5:x"},
                                         UsageCase{"CommandTooLong", "--nak-on DU"},
                                         UsageCase{"StrayByteTooBig", "--stray-byte 256"},
                                         UsageCase{"UnknownOption", "--frobnicate"}),
                         [](const testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace marbek::sim::test
