#pragma once

#include "ports/net/NetPort.h"
#include "ports/net/TelnetCodec.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace marbek {

// Where a port says what the user should know but that does not stop the
// dialogue (a setting the server did not confirm). Called on the thread
// that uses the port.
using PortWarningSink = std::function<void(const std::string& line)>;

// The port contract over RFC 2217 ("rfc2217://HOST:PORT"): telnet with the
// COM-PORT option, as ser2net serves it with `telnet(rfc2217)`.
//
// Open asks for the COM-PORT option (and binary transmission and no
// go-ahead, both ways), then sends the line settings (baud rate, data bits,
// parity, stop bits, no flow control) and asks the server to purge both of
// its buffers. Every wait for the server is bounded by kServerAnswerMs. A
// server that refuses the option, or does not confirm a setting in time,
// costs one warning on the sink (once for the life of the port), not the
// connection: the line then runs at the server's own settings.
//
// Data bytes 0xFF are doubled on the way out and undoubled on the way in;
// telnet commands among the received bytes never reach the reads. Options
// the server offers beyond the three are refused.
//
// DiscardInput also asks the server to purge its receive buffer, in front of
// what is written next, without waiting: the data that arrives before the
// server's answer left the server before the purge, and is dropped when the
// answer comes. So anything the box sent before what is written next is
// dropped, on the way as well as at the server, and the purge costs no round
// trip. A server that did not answer the purge at Open is not expected to
// answer. One whose answer does not come within kServerAnswerMs, or by the
// end of a read that waits for data held back behind it, has stopped
// confirming purges: the data held back is the box's reply and is read; a
// warning says "the server did not confirm the purge" (once), and no purge
// is asked for again on that connection.
//
// DTR: SET-CONTROL, and a wait of kServerAnswerMs for the server's answer.
// Throws PortError when the server takes no COM-PORT commands, does not
// answer in time ("rfc2217://HOST:PORT: the server did not confirm the DTR
// change"; ser2net in front of a pseudo-terminal never does), or answers
// with the other state.
class Rfc2217Port final : public NetPort {
  public:
    // deviceName: the port text the address was read from.
    Rfc2217Port(std::string deviceName, NetAddress address, PortWarningSink warn = {});

    static constexpr std::uint32_t kServerAnswerMs = 1000;

  private:
    struct Reply {
        std::uint8_t command; // the client's command code the server answers
        std::string value;
    };

    void StartSession() override;
    void Decode(const std::uint8_t* bytes, std::size_t count, std::string& data) override;
    [[nodiscard]] std::string Encode(std::string_view data) override;
    void RequestPurge() override;
    void ChangeDtr(bool active) override;
    void ReadWaitOver(std::string& data) override;
    // The server did not confirm a purge: appends the data held back behind
    // it to data, says so and asks for no purge from now on.
    void PurgeUnconfirmed(std::string& data);

    // Sends the line settings; the ones the server does not confirm as sent
    // are named in one warning.
    void ApplyLine();
    void SendCommand(std::uint8_t command, std::string_view value);
    [[nodiscard]] static std::string CommandBytes(std::uint8_t command, std::string_view value);
    // The value of the server's next answer to command that accept takes,
    // waiting until the deadline; nothing when none came.
    [[nodiscard]] std::optional<std::string>
    AwaitReply(std::uint8_t command, const std::function<bool(std::string_view)>& accept,
               TcpConnection::Deadline deadline);
    void KeepReply(const std::string& subnegotiation);
    // Passes text to the sink unless warned is set already; sets it.
    void Warn(const std::string& text, bool& warned);

    PortWarningSink warn_;
    bool warned_ = false;      // about the option or the line settings
    bool purgeWarned_ = false; // about a purge the server did not confirm
    TelnetCodec telnet_;
    bool comPort_ = false;        // the server took the COM-PORT option
    bool purgeAnswers_ = false;   // the server answers purges (it answered the one at Open)
    bool purgesOff_ = false;      // it stopped confirming them: none is asked for any more
    bool purgeRequested_ = false; // a purge goes out with the next write
    int pendingPurges_ = 0;       // purges sent and not answered yet
    TcpConnection::Deadline purgeDeadline_{};
    std::string held_; // data that came while a purge was unanswered
    std::deque<Reply> replies_;
};

} // namespace marbek
