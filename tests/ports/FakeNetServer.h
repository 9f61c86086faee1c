#pragma once

#include "ports/net/TelnetCodec.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace marbek::test {

// A server on 127.0.0.1 for one client, run on a thread of its own, in the
// place of ser2net where a test needs to see or steer single bytes. As a
// raw socket it only records; as an RFC 2217 server it also answers the
// telnet negotiation and the COM-PORT commands, as far as Answers says.
class FakeNetServer {
  public:
    enum class Kind { Raw, Rfc2217 };
    struct Answers {
        bool comPort = true;     // DO COM-PORT-OPTION, else DONT
        bool settings = true;    // confirm baud rate, data size, parity, stop size, flow control
        bool dtr = true;         // confirm a DTR change
        bool purge = true;       // answer PURGE-DATA
        bool laterPurges = true; // answer PURGE-DATA after the first
        std::string beforePurgeAnswer;  // sent just before each purge answer
        std::string afterPurgeAnswer;   // and just after it
        bool purgeInOneSegment = false; // the three in one write, so one TCP segment
        std::string ackFor;             // data bytes the server answers with ACK, as a box would
    };

    explicit FakeNetServer(Kind kind);
    FakeNetServer(Kind kind, Answers answers);
    ~FakeNetServer();
    FakeNetServer(const FakeNetServer&) = delete;
    FakeNetServer& operator=(const FakeNetServer&) = delete;

    // "rfc2217://127.0.0.1:PORT" or "socket://127.0.0.1:PORT".
    [[nodiscard]] std::string Url() const;
    [[nodiscard]] std::string HostPort() const;

    // Sends bytes as they stand to the client, once it is connected (5 s
    // at the most; throws otherwise).
    void SendRaw(std::string_view bytes);
    // Waits up to 5 s until the bytes received, as they came on the wire,
    // contain needle; returns whether they did.
    [[nodiscard]] bool AwaitReceived(std::string_view needle);
    // Everything received so far, as it came on the wire.
    [[nodiscard]] std::string Received();
    // Ends the connection from the server's side.
    void CloseClient();

  private:
    void Serve();
    // The telnet answers to what the client sent; returns the data in it.
    [[nodiscard]] std::string Answer(std::string_view bytes);
    // ACK for each data byte of Answers::ackFor, after any telnet answer.
    void AckCommands(std::string_view data);
    void AnswerComPort(const std::string& subnegotiation);
    [[nodiscard]] int WaitForClient();

    Kind kind_;
    Answers answers_;
    TelnetCodec telnet_; // used on the server's thread only
    int purges_ = 0;     // likewise
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    int clientFd_ = -1;
    bool clientClosed_ = false;
    std::string received_;
    std::thread thread_;
};

} // namespace marbek::test
