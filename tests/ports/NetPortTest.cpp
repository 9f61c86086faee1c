// The network ports against a loopback server of the test's own, where
// single bytes on the wire can be seen and steered.
#include "FakeNetServer.h"
#include "PortTestHelpers.h"
#include "ports/net/NetPortFactory.h"
#include "ports/net/RawSocketPort.h"
#include "ports/net/Rfc2217Port.h"
#include "support/Loopback.h"

#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace marbek {
namespace {

using test::FakeNetServer;
using test::PortErrorOf;
using test::Wire;
using namespace telnet;

constexpr std::uint8_t kAckByte = 0x06;

// A COM-PORT command as the client sends it.
std::string ComPortCommand(std::initializer_list<int> payload) {
    std::string wire = Wire({kIac, kSb, kComPort});
    wire += Wire(payload);
    return wire + Wire({kIac, kSe});
}

// The server's default answers, with one change.
template <typename Change> FakeNetServer::Answers AnswersWith(Change change) {
    FakeNetServer::Answers answers;
    change(answers);
    return answers;
}

class Rfc2217 : public testing::Test {
  protected:
    std::unique_ptr<Rfc2217Port> Open(FakeNetServer& server) {
        auto port = std::make_unique<Rfc2217Port>(
            server.Url(), *ParseNetAddress(server.Url()),
            [this](const std::string& line) { warnings.push_back(line); });
        port->SetTimeouts(PortTimeouts{1, 2000, 2000, 1});
        port->Open();
        return port;
    }

    std::vector<std::string> warnings;
};

TEST_F(Rfc2217, OpenSendsTheLineSettingsAndAPurge) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217);
    const auto port = Open(server);
    EXPECT_TRUE(port->IsOpen());
    for (const std::string& command : {
             ComPortCommand({1, 0x00, 0x01, 0xC2, 0x00}), // 115200 baud
             ComPortCommand({2, 8}),                      // 8 data bits
             ComPortCommand({3, 1}),                      // no parity
             ComPortCommand({4, 2}),                      // 2 stop bits
             ComPortCommand({5, 1}),                      // no flow control
             ComPortCommand({12, 3}),                     // purge both buffers
         }) {
        EXPECT_NE(server.Received().find(command), std::string::npos);
    }
    EXPECT_TRUE(server.Received().starts_with(Wire({kIac, kWill, kComPort})));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(Rfc2217, ByteFFIsEscapedBothWays) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217);
    const auto port = Open(server);
    server.SendRaw("A" + Wire({kIac}));
    server.SendRaw(Wire({kIac}) + "B");
    EXPECT_EQ(port->ReadChar(), 'A');
    EXPECT_EQ(port->ReadChar(), 0xFF);
    EXPECT_EQ(port->ReadChar(), 'B');
    port->SetReadConstant(20);
    EXPECT_THROW((void)port->ReadChar(), PortTimeout);

    port->WriteString(Wire({0xFF, 0x01}));
    port->WriteChar(static_cast<char>(0xFF));
    EXPECT_TRUE(server.AwaitReceived(Wire({0xFF, 0xFF, 0x01, 0xFF, 0xFF})));
}

TEST_F(Rfc2217, TelnetCommandsNeverReachTheReadsAndOtherOptionsAreRefused) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217);
    const auto port = Open(server);
    server.SendRaw(Wire({kIac, kDo, 24, kIac, kWill, kEcho, kIac, 241}) + "x" +
                   ComPortCommand({107, 0x30}) + "y");
    EXPECT_EQ(port->ReadChar(), 'x');
    EXPECT_EQ(port->ReadChar(), 'y');
    EXPECT_TRUE(server.AwaitReceived(Wire({kIac, kWont, 24, kIac, kDont, kEcho})));
}

TEST_F(Rfc2217, UnconfirmedSettingsWarnOnceAndTheLineStillWorks) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217,
                         AnswersWith([](auto& a) { a.settings = false; }));
    const auto port = Open(server);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0],
              server.Url() +
                  ": the server did not confirm 115200 baud, 8 data bits, no parity, 2 stop bits, "
                  "no flow control; the line may not match the box");
    server.SendRaw("z");
    EXPECT_EQ(port->ReadChar(), 'z');
}

TEST_F(Rfc2217, RefusedComPortOptionWarnsAndLeavesNoDtr) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217,
                         AnswersWith([](auto& a) { a.comPort = false; }));
    const auto port = Open(server);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0],
              server.Url() +
                  ": the server refused the RFC 2217 COM-PORT option; the line keeps the server's "
                  "settings");
    EXPECT_EQ(PortErrorOf([&] { port->ClearDTR(); }),
              server.Url() + ": the server takes no RFC 2217 commands, so DTR cannot change");
    port->DiscardInput();
    port->WriteChar('D');
    ASSERT_TRUE(server.AwaitReceived("D"));
    EXPECT_EQ(server.Received().find(ComPortCommand({1})), std::string::npos);
    EXPECT_EQ(server.Received().find(ComPortCommand({12, 1})), std::string::npos);
}

TEST_F(Rfc2217, DtrChangesAreSentAndAwaited) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217);
    const auto port = Open(server);
    port->ClearDTR();
    port->SetDTR();
    EXPECT_TRUE(server.AwaitReceived(ComPortCommand({5, 9}) + ComPortCommand({5, 8})));

    FakeNetServer silent(FakeNetServer::Kind::Rfc2217, AnswersWith([](auto& a) { a.dtr = false; }));
    const auto unconfirmed = Open(silent);
    EXPECT_EQ(PortErrorOf([&] { unconfirmed->ClearDTR(); }),
              silent.Url() + ": the server did not confirm the DTR change");
}

// The box's stale bytes are dropped wherever they are: here, and on the way
// from the server until it answers the purge.
TEST_F(Rfc2217, DiscardInputPurgesTheServerAndWhatCameBeforeItsAnswer) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217, AnswersWith([](auto& a) {
                             a.beforePurgeAnswer = "late";
                             a.afterPurgeAnswer = "N";
                         }));
    const auto port = Open(server);
    server.SendRaw("stale");
    port->DiscardInput();
    port->WriteChar('D');
    // The purge goes out in front of what is written next.
    EXPECT_TRUE(server.AwaitReceived(ComPortCommand({12, 1}) + "D"));
    EXPECT_EQ(port->ReadChar(), 'N');
    EXPECT_EQ(port->InputCount(), 0U);
    // The answer is acknowledged at once, so that the server sends on.
    EXPECT_TRUE(server.AwaitReceived(ComPortCommand({12, 1}) + "D" + Wire({kIac, kNop})));
}

// Where the stale bytes, the purge answer and the answer to what was written
// arrive in one TCP segment, only what follows the purge answer is kept.
TEST_F(Rfc2217, StaleBytesInThePurgeAnswersSegmentAreDropped) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217, AnswersWith([](auto& a) {
                             a.beforePurgeAnswer = "late";
                             a.afterPurgeAnswer = "N";
                             a.purgeInOneSegment = true;
                         }));
    const auto port = Open(server);
    port->DiscardInput();
    port->WriteChar('D');
    EXPECT_EQ(port->ReadChar(), 'N');
    EXPECT_EQ(port->InputCount(), 0U);
}

// A server that stops answering purges: what it sends is dropped only
// until the answer is overdue, not for ever.
TEST_F(Rfc2217, OverduePurgeAnswerStopsTheDropping) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217,
                         AnswersWith([](auto& a) { a.laterPurges = false; }));
    const auto port = Open(server);
    port->DiscardInput();
    port->WriteChar('D');
    std::this_thread::sleep_for(std::chrono::milliseconds(Rfc2217Port::kServerAnswerMs + 100));
    server.SendRaw("y");
    EXPECT_EQ(port->ReadChar(), 'y');
    port->DiscardInput();
    port->WriteChar('E');
    server.SendRaw("z");
    EXPECT_EQ(port->ReadChar(), 'z');
}

// A server that stops confirming purges mid-connection: the box's answer
// that came behind the unconfirmed purge is read, not blamed on the box as a
// missing answer; a warning names the server, and no purge is asked for
// again on that connection.
TEST_F(Rfc2217, UnconfirmedPurgeKeepsTheBoxAnswerAndEndsThePurges) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217, AnswersWith([](auto& a) {
                             a.laterPurges = false;
                             a.ackFor = "DE";
                         }));
    const auto port = Open(server);
    port->DiscardInput();
    port->WriteChar('D');
    EXPECT_EQ(port->ReadChar(), kAckByte);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], server.Url() + ": the server did not confirm the purge; no purge is "
                                          "asked for again on this connection");
    port->DiscardInput();
    port->WriteChar('E');
    EXPECT_EQ(port->ReadChar(), kAckByte);
    const std::string wire = server.Received();
    EXPECT_EQ(wire.find(ComPortCommand({12, 1})), wire.rfind(ComPortCommand({12, 1})))
        << "a purge was asked for again";
    EXPECT_EQ(warnings.size(), 1U);
}

// A server that does not answer purges: what is here is dropped, and
// nothing that comes later waits for an answer that never comes.
TEST_F(Rfc2217, ServerWithoutPurgeAnswersLosesNoLaterData) {
    FakeNetServer server(FakeNetServer::Kind::Rfc2217,
                         AnswersWith([](auto& a) { a.purge = false; }));
    const auto port = Open(server);
    server.SendRaw("old");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port->InputCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    port->DiscardInput();
    port->WriteChar('D');
    EXPECT_TRUE(server.AwaitReceived(ComPortCommand({12, 1}) + "D"));
    server.SendRaw("A");
    EXPECT_EQ(port->ReadChar(), 'A');
}

TEST(NetPort, RawSocketCarriesEveryByteAsItIs) {
    FakeNetServer server(FakeNetServer::Kind::Raw);
    RawSocketPort port(server.Url(), *ParseNetAddress(server.Url()));
    port.SetTimeouts(PortTimeouts{1, 2000, 2000, 1});
    port.Open();
    server.SendRaw(Wire({0xFF, 'a'}));
    EXPECT_EQ(port.ReadChar(), 0xFF);
    EXPECT_EQ(port.ReadChar(), 'a');
    port.WriteString(Wire({0xFF, 'b'}));
    ASSERT_TRUE(server.AwaitReceived("b"));
    EXPECT_EQ(server.Received(), Wire({0xFF, 'b'}));
    EXPECT_EQ(PortErrorOf([&] { port.SetDTR(); }),
              server.Url() + ": no DTR line over a raw socket");
}

// A server that goes away fails the next read as an unplugged adapter
// does: PortError, not a timeout; a silent one is a timeout.
TEST(NetPort, ClosedConnectionIsAPortErrorAndSilenceATimeout) {
    for (const auto kind : {FakeNetServer::Kind::Raw, FakeNetServer::Kind::Rfc2217}) {
        FakeNetServer server(kind);
        const std::unique_ptr<ComPort> port =
            MakeNetworkPort(server.Url(), *ParseNetAddress(server.Url()));
        port->SetTimeouts(PortTimeouts{1, 20, 2000, 1});
        port->Open();
        EXPECT_THROW((void)port->ReadChar(), PortTimeout) << server.Url();
        server.CloseClient();
        port->SetReadConstant(5000);
        const std::string closed = "the connection to " + server.HostPort() + " was closed";
        EXPECT_EQ(PortErrorOf([&] { (void)port->ReadChar(); }), closed);
        EXPECT_EQ(PortErrorOf([&] { (void)port->InputCount(); }), closed);
        port->Close();
        EXPECT_FALSE(port->IsOpen());
        EXPECT_EQ(PortErrorOf([&] { port->WriteChar('x'); }),
                  "Cannot write to " + server.Url() + ": the port is not open");
    }
}

TEST(NetPort, OpenFailuresNameTheAddress) {
    const std::string hostPort = "127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
    for (const std::string scheme : {"rfc2217://", "socket://"}) {
        const std::unique_ptr<ComPort> port =
            MakeNetworkPort(scheme + hostPort, *ParseNetAddress(scheme + hostPort));
        EXPECT_EQ(PortErrorOf([&] { port->Open(); }),
                  "Cannot connect to " + hostPort + ": Connection refused");
        EXPECT_FALSE(port->IsOpen());
        // A text without its port never makes a port: the address is read first.
        EXPECT_EQ(ParseNetAddress(scheme + "127.0.0.1").Why(),
                  "not of the form " + scheme + "HOST:PORT (PORT 1 to 65535)");
    }
}

// A listener on 127.0.0.1 whose queue of connections is full: the system
// drops every further connection request, so a connect to it gets no
// answer at all, as one to a host that is down. Sockets closed at the end.
class FullListener {
  public:
    FullListener() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listen_, 0) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("no loopback listener");
        }
        port_ = ntohs(address.sin_port);
        for (int& fd : fill_) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~FullListener() {
        for (const int fd : fill_) {
            ::close(fd);
        }
        ::close(listen_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    [[nodiscard]] std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    int listen_ = -1;
    int fill_[3] = {-1, -1, -1};
    int port_ = 0;
};

// A stop request ends a connect that gets no answer at once (a connect
// that ran to its bound would say "no answer within 3000 ms").
TEST(NetPort, StopRequestEndsAConnectThatGetsNoAnswer) {
    const FullListener server;
    for (const std::string scheme : {"rfc2217://", "socket://"}) {
        const std::string text = scheme + server.HostPort();
        const std::unique_ptr<ComPort> made = MakeNetworkPort(text, *ParseNetAddress(text));
        ComPort& port = *made;
        const auto start = std::chrono::steady_clock::now();
        port.SetStopRequest([start] {
            return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
        });
        EXPECT_EQ(PortErrorOf([&] { port.Open(); }),
                  "Cannot connect to " + server.HostPort() + ": cancelled");
        EXPECT_FALSE(port.IsOpen());
    }
}

} // namespace
} // namespace marbek
