// The box on another machine: marbek-cli over rfc2217:// and socket:// to
// ser2net on 127.0.0.1, in front of orba-sim on a pseudo-terminal. marbek-cli
// runs as a lone copy, with nothing beside it: the network ports are its own.
#include "Ser2net.h"
#include "core/Crc16.h"
#include "support/Loopback.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>

namespace marbek {
namespace {

using test::Ser2net;
using test::ShellQuote;
using Strings = std::vector<std::string>;

constexpr std::size_t kHalf = 65536;
// Every run of marbek-cli is cut off after this long: a hang fails the test
// (exit status 124) instead of holding up the suite.
constexpr int kLongestRunS = 60;

std::string LastLine(const std::string& text) {
    const Strings lines = test::Lines(text);
    return lines.empty() ? std::string() : lines.back();
}

// marbek-cli alone in a folder of the test's, for either kind of network port.
class LoneCli : public testing::TestWithParam<Ser2net::Accepter> {
  protected:
    LoneCli() {
        std::filesystem::create_directories(dir.Path() / "bin");
        std::filesystem::copy_file(MARBEK_CLI, cli);
    }

    test::ProcessResult Cli(const std::string& arguments) const {
        return test::RunCommand("cd " + ShellQuote(dir.Path().string()) + " && timeout " +
                                std::to_string(kLongestRunS) + " " + ShellQuote(cli) + " " +
                                arguments);
    }

    [[nodiscard]] std::string Scheme() const {
        return GetParam() == Ser2net::Accepter::Rfc2217 ? "rfc2217://" : "socket://";
    }

    test::TempDir dir;
    std::string cli = dir.File("bin/marbek-cli");
};

TEST_P(LoneCli, RefusedConnectionNamesTheAddress) {
    const std::string hostPort = "127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
    const auto run = Cli("test --port " + ShellQuote(Scheme() + hostPort));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(LastLine(run.err),
              "marbek-cli: cannot connect to " + hostPort + ": Connection refused");
}

TEST_P(LoneCli, MalformedAddressIsAUsageError) {
    const auto run = Cli("test --port " + ShellQuote(Scheme() + "127.0.0.1"));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(
        run.err.find("'" + Scheme() + "127.0.0.1' is not of the form " + Scheme() + "HOST:PORT"),
        std::string::npos)
        << run.err;
}

class Ser2netTransfer : public LoneCli {
  protected:
    void SetUp() override {
        if (Ser2net::Program().empty()) {
            GTEST_SKIP() << "ser2net is not installed (Debian package ser2net; scripts/setup "
                            "--tests installs it)";
        }
    }

    // orba-sim with extra options, and ser2net of the test's kind in front of it.
    void StartBox(const Strings& options = {}) {
        Strings argv{MARBEK_ORBA_SIM, "--sram-out", dir.File("sram.bin")};
        argv.insert(argv.end(), options.begin(), options.end());
        box = std::make_unique<test::ChildProcess>(argv);
        server = std::make_unique<Ser2net>(dir, box->ReadLine(), GetParam());
    }

    // Ends the box and returns its 128 KB SRAM.
    test::Bytes StopBox() {
        EXPECT_EQ(box->Stop(SIGTERM), 0);
        return test::ReadBytes(dir.File("sram.bin"));
    }

    test::ProcessResult Send(const std::string& file) const {
        return Cli("send --verify --port " + ShellQuote(server->Url()) + " " + ShellQuote(file));
    }

    std::string ImageFile(std::uint32_t seed, std::size_t size,
                          test::Bytes* bytes = nullptr) const {
        const test::Bytes image = test::RandomBytes(seed, size);
        const std::string file = dir.File("image.bin");
        test::WriteBytes(file, image);
        if (bytes != nullptr) {
            *bytes = image;
        }
        return file;
    }

    std::unique_ptr<test::ChildProcess> box;
    std::unique_ptr<Ser2net> server;
};

TEST_P(Ser2netTransfer, SendLandsInTheBoxByteForByte) {
    test::Bytes image;
    const std::string file = ImageFile(21, kHalf, &image);
    StartBox();
    const auto run = Send(file);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Nothing on stderr but the summary.
    ASSERT_EQ(test::Lines(run.err).size(), 1U) << run.err;
    EXPECT_EQ(run.err.rfind("marbek-cli: sent 65536 bytes to " + server->Url() + " in ", 0), 0U)
        << run.err;
    const Strings lines = test::Lines(run.out);
    const std::string crcLine = "CRC16: " + test::HexWord(Crc16Of(image)) + " ok";
    EXPECT_NE(std::find(lines.begin(), lines.end(), crcLine), lines.end()) << run.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Verfiy Data ok"), lines.end()) << run.out;
    const test::Bytes sram = StopBox();
    ASSERT_EQ(sram.size(), 2 * kHalf);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), sram.begin()));
}

TEST_P(Ser2netTransfer, ConnectionTest) {
    StartBox({"--status", "READY"});
    const auto run = Cli("test --port " + ShellQuote(server->Url()));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(LastLine(run.out), "Test ok, Interface ok!");
    EXPECT_EQ(test::Lines(run.out).at(5), "Status - READY");
    ASSERT_EQ(test::Lines(run.err).size(), 1U) << run.err;
    EXPECT_EQ(run.err.rfind("marbek-cli: tested " + server->Url() + " in ", 0), 0U) << run.err;
}

// When the box hangs up, ser2net closes the connection: the send fails
// at once with a line that names it.
TEST_P(Ser2netTransfer, BoxHangingUpMidwayEndsTheSendCleanly) {
    const std::string file = ImageFile(22, 8192);
    StartBox({"--hangup-after", "3000"});
    const auto run = Send(file);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(LastLine(run.err), "marbek-cli: send failed: port failure: the connection to " +
                                     server->HostPort() + " was closed");
    EXPECT_EQ(LastLine(run.out), "End Data transfer");
}

// The reset dialogue needs DTR: ser2net in front of a pseudo-terminal never
// confirms a change, and a raw socket has none. Either fails with one line.
TEST_P(Ser2netTransfer, ResetWithoutDtrFailsWithAClearLine) {
    StartBox();
    const auto run = Cli("reset --port " + ShellQuote(server->Url()));
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string why = GetParam() == Ser2net::Accepter::Rfc2217
                                ? "the server did not confirm the DTR change"
                                : "no DTR line over a raw socket";
    EXPECT_EQ(LastLine(run.err),
              "marbek-cli: reset failed: port failure: " + server->Url() + ": " + why);
}

// ser2net itself goes away while the box is slow to answer: the send fails
// with the closed connection, well before its own waits end.
TEST_P(Ser2netTransfer, ServerGoingAwayMidwayEndsTheSendCleanly) {
    const std::string file = ImageFile(23, kHalf);
    // A second's pause in every 20,000 bytes: the send lasts six seconds at
    // least, so the kill below lands inside it however busy the machine.
    Strings slow;
    for (int at = 20'000; at <= 120'000; at += 20'000) {
        slow.insert(slow.end(), {"--delay-at", std::to_string(at) + ":1000"});
    }
    StartBox(slow);
    auto send = std::async(std::launch::async, [this, &file] { return Send(file); });
    ASSERT_TRUE(test::AwaitConnected(server->Port(), 10'000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server->Kill();
    const auto run = send.get();
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    // Normally "send failed: port failure: ..."; on a machine slow enough to
    // be still opening the port, the opening fails with the same reason.
    const std::string last = LastLine(run.err);
    EXPECT_TRUE(last.starts_with("marbek-cli: ")) << last;
    EXPECT_TRUE(last.ends_with(": the connection to " + server->HostPort() + " was closed"))
        << last;
}

// A box that answers every ACK twice: the spare ACK may still be on its way
// when the next character goes out. RFC 2217's purge drops it wherever it
// is, so the image lands, and a NAK is not hidden behind a stale ACK.
class Ser2netStaleAcks : public Ser2netTransfer {};

TEST_P(Ser2netStaleAcks, AreDroppedOnTheWayToo) {
    test::Bytes image;
    const std::string file = ImageFile(24, kHalf, &image);
    StartBox({"--double-ack"});
    const auto good = Send(file);
    EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
    const test::Bytes sram = StopBox();
    ASSERT_EQ(sram.size(), 2 * kHalf);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), sram.begin()));

    StartBox({"--double-ack", "--nak-on", "J"});
    const auto refused = Send(file);
    EXPECT_EQ(refused.exitCode, 1) << refused.out;
    EXPECT_EQ(LastLine(refused.err),
              "marbek-cli: send failed: command 'J' was not acknowledged (NAK)");
}

std::string AccepterName(const testing::TestParamInfo<Ser2net::Accepter>& info) {
    return info.param == Ser2net::Accepter::Rfc2217 ? "Rfc2217" : "RawSocket";
}

const auto kBothKinds = testing::Values(Ser2net::Accepter::Rfc2217, Ser2net::Accepter::Raw);
INSTANTIATE_TEST_SUITE_P(NetworkPort, LoneCli, kBothKinds, AccepterName);
INSTANTIATE_TEST_SUITE_P(Ser2net, Ser2netTransfer, kBothKinds, AccepterName);
INSTANTIATE_TEST_SUITE_P(Ser2net, Ser2netStaleAcks, testing::Values(Ser2net::Accepter::Rfc2217),
                         AccepterName);

} // namespace
} // namespace marbek
