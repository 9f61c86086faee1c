/*
 * Runs a loopback TCP server for one client, so that a test sees the exact bytes a port sends and
 * decides what comes back. The constructor binds a port and starts a thread in Serve, which
 * accepts the client, records what arrives and, for Rfc2217, passes it through the telnet codec to
 * be answered. The test's thread shares received_ and clientFd_ with it under mutex_, and changed_
 * wakes a waiting test. The destructor ends the thread through the stop pipe and closes the
 * descriptors only after the join.
 */
#include "FakeNetServer.h"

#include "ports/net/TelnetCodec.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace marbek::test {
namespace {

using namespace telnet;

constexpr auto kLongestWait = std::chrono::seconds(5);
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kPurgeData = 12;

void SendAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error; otherwise SIGPIPE
        // would end the whole test program. send may take only part of the bytes, hence the loop.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return; // the client went; the test sees it from its side
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// True when poll saw the stop pipe, or fd has something (or failed).
bool WaitReadable(int fd, int stopFd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    // A readable stop pipe gives false even if fd has data too, so stopping wins over pending
    // input.
    return (fds[1].revents & POLLIN) == 0;
}

TelnetCodec ServerCodec(bool comPort) {
    if (comPort) {
        return TelnetCodec({kBinary, kSuppressGoAhead}, {kBinary, kSuppressGoAhead, kComPort});
    }
    return TelnetCodec({kBinary, kSuppressGoAhead}, {kBinary, kSuppressGoAhead});
}

} // namespace

FakeNetServer::FakeNetServer(Kind kind) : FakeNetServer(kind, Answers{}) {}

FakeNetServer::FakeNetServer(Kind kind, Answers answers)
    : kind_(kind), answers_(std::move(answers)), telnet_(ServerCodec(answers_.comPort)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so the system picks a free port; getsockname below reads which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listenFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 1) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot set up the loopback server");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

FakeNetServer::~FakeNetServer() {
    (void)::write(stopPipe_[1], "x", 1);
    thread_.join();
    if (clientFd_ >= 0) {
        ::close(clientFd_);
    }
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string FakeNetServer::Url() const {
    return (kind_ == Kind::Rfc2217 ? "rfc2217://" : "socket://") + HostPort();
}

std::string FakeNetServer::HostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeNetServer::SendRaw(std::string_view bytes) {
    SendAllTo(WaitForClient(), bytes);
}

bool FakeNetServer::AwaitReceived(std::string_view needle) {
    std::unique_lock lock(mutex_);
    // The whole log is searched at each wake-up, so a needle split over two receives is found, and
    // one that came before the call matches at once.
    return changed_.wait_for(lock, kLongestWait,
                             [&] { return received_.find(needle) != std::string::npos; });
}

std::string FakeNetServer::Received() {
    const std::lock_guard lock(mutex_);
    return received_;
}

void FakeNetServer::CloseClient() {
    ::shutdown(WaitForClient(), SHUT_RDWR);
}

int FakeNetServer::WaitForClient() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kLongestWait, [this] { return clientFd_ >= 0; })) {
        throw std::runtime_error("no client connected to the loopback server");
    }
    return clientFd_;
}

void FakeNetServer::Serve() {
    if (!WaitReadable(listenFd_, stopPipe_[0])) {
        return;
    }
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    {
        const std::lock_guard lock(mutex_);
        clientFd_ = client;
    }
    changed_.notify_all();
    char chunk[4096];
    while (client >= 0 && WaitReadable(client, stopPipe_[0])) {
        const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return;
        }
        {
            // Recorded before any answer goes out: once a client has seen an answer, Received
            // already holds the command it belongs to.
            const std::lock_guard lock(mutex_);
            received_.append(chunk, static_cast<std::size_t>(got));
        }
        changed_.notify_all();
        const std::string_view bytes(chunk, static_cast<std::size_t>(got));
        AckCommands(kind_ == Kind::Rfc2217 ? Answer(bytes) : std::string(bytes));
    }
}

void FakeNetServer::AckCommands(std::string_view data) {
    for (const char c : data) {
        if (answers_.ackFor.find(c) != std::string::npos) {
            SendAllTo(clientFd_, "\x06");
        }
    }
}

std::string FakeNetServer::Answer(std::string_view bytes) {
    std::string data;
    std::string replies;
    telnet_.Receive(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), data,
                    replies);
    SendAllTo(clientFd_, replies);
    for (const TelnetCodec::ReceivedSubnegotiation& subnegotiation :
         telnet_.TakeSubnegotiations()) {
        AnswerComPort(subnegotiation.bytes);
    }
    return data;
}

void FakeNetServer::AnswerComPort(const std::string& subnegotiation) {
    if (subnegotiation.size() < 3 || static_cast<std::uint8_t>(subnegotiation[0]) != kComPort) {
        return;
    }
    const auto command = static_cast<std::uint8_t>(subnegotiation[1]);
    // Command 5 carries both flow control and DTR: value 1 counts as a setting, while 8 and 9 fall
    // under Answers::dtr.
    const bool dtr = command == kSetControl && (subnegotiation[2] == 8 || subnegotiation[2] == 9);
    bool answer = answers_.settings && command <= kSetControl && !dtr;
    if (dtr) {
        answer = answers_.dtr;
    } else if (command == kPurgeData) {
        // With laterPurges false the first purge sees a count of 0 and is answered, the second
        // sees 1 and is not.
        answer = answers_.purge && (purges_++ == 0 || answers_.laterPurges);
    }
    std::string reply;
    if (answer) {
        reply = subnegotiation.substr(1);
        // An answer repeats the value under the command plus 100: purge 12, 1 is answered as 112,
        // 1.
        reply[0] = static_cast<char>(command + 100);
        reply = TelnetCodec::Subnegotiation(kComPort, reply);
    }
    // The bytes around a purge answer go out even when the purge stays unanswered and reply is
    // empty.
    if (command != kPurgeData) {
        SendAllTo(clientFd_, reply);
    } else if (answers_.purgeInOneSegment) {
        SendAllTo(clientFd_, answers_.beforePurgeAnswer + reply + answers_.afterPurgeAnswer);
    } else {
        SendAllTo(clientFd_, answers_.beforePurgeAnswer);
        SendAllTo(clientFd_, reply);
        SendAllTo(clientFd_, answers_.afterPurgeAnswer);
    }
}

} // namespace marbek::test
