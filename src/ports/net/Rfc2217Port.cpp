#include "ports/net/Rfc2217Port.h"

#include "link/PortWaits.h"

#include <array>

namespace marbek {
namespace {

using namespace telnet;

// COM-PORT-OPTION command codes (client to server); the server answers a
// command with the code plus kServerCodeOffset.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerCodeOffset = 100;

// Values of SET-CONTROL and PURGE-DATA.
constexpr char kNoFlowControl = 1;
constexpr char kXonXoffFlowControl = 2;
constexpr char kHardwareFlowControl = 3;
constexpr char kDtrOn = 8;
constexpr char kDtrOff = 9;
constexpr char kPurgeReceiveBuffer = 1;
constexpr char kPurgeBothBuffers = 3;

// Answers kept for a wait at the most; older ones are dropped.
constexpr std::size_t kMostKeptReplies = 32;

TelnetCodec FreshCodec() {
    return TelnetCodec({kBinary, kSuppressGoAhead, kComPort}, {kBinary, kSuppressGoAhead});
}

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

char ParityCode(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return 2;
    case Parity::Even:
        return 3;
    case Parity::None:
        break;
    }
    return 1;
}

const char* ParityName(Parity parity) {
    switch (parity) {
    case Parity::Odd:
        return "odd parity";
    case Parity::Even:
        return "even parity";
    case Parity::None:
        break;
    }
    return "no parity";
}

// One line setting: its command, its value as sent, and its name for a
// warning.
struct Setting {
    std::uint8_t command;
    std::string value;
    std::string name;
};

std::array<Setting, 5> SettingsFor(const LineSettings& line) {
    const char flow = line.rtsHandshake ? kHardwareFlowControl
                      : line.xonXoff    ? kXonXoffFlowControl
                                        : kNoFlowControl;
    const bool twoStop = line.stopBits == StopBits::Two;
    return {{
        {kSetBaudRate, BigEndian32(line.baudRate), std::to_string(line.baudRate) + " baud"},
        {kSetDataSize, std::string(1, static_cast<char>(line.dataBits)),
         std::to_string(line.dataBits) + " data bits"},
        {kSetParity, std::string(1, ParityCode(line.parity)), ParityName(line.parity)},
        {kSetStopSize, std::string(1, twoStop ? 2 : 1), twoStop ? "2 stop bits" : "1 stop bit"},
        {kSetControl, std::string(1, flow),
         flow == kNoFlowControl ? "no flow control" : "flow control"},
    }};
}

bool AnyValue(std::string_view /*value*/) {
    return true;
}

// The server's answer to a purge (whatever buffer it names: the one at Open
// has been answered before any other goes out).
bool IsPurgeAnswer(const std::string& subnegotiation) {
    return subnegotiation.size() >= 2 && static_cast<std::uint8_t>(subnegotiation[0]) == kComPort &&
           static_cast<std::uint8_t>(subnegotiation[1]) == kServerCodeOffset + kPurgeData;
}

// An answer about DTR, not a late one about flow control.
bool IsDtrState(std::string_view value) {
    return value.size() == 1 && (value[0] == kDtrOn || value[0] == kDtrOff);
}

} // namespace

Rfc2217Port::Rfc2217Port(std::string deviceName, NetAddress address, PortWarningSink warn)
    : NetPort(std::move(deviceName), std::move(address)), warn_(std::move(warn)),
      telnet_(FreshCodec()) {}

void Rfc2217Port::StartSession() {
    telnet_ = FreshCodec();
    replies_.clear();
    comPort_ = false;
    purgeAnswers_ = false;
    purgesOff_ = false;
    purgeRequested_ = false;
    pendingPurges_ = 0;
    held_.clear();
    SendWire(telnet_.RequestLocal(kComPort) + telnet_.RequestLocal(kBinary) +
             telnet_.RequestRemote(kBinary) + telnet_.RequestLocal(kSuppressGoAhead) +
             telnet_.RequestRemote(kSuppressGoAhead));
    (void)ReceiveUntil(
        [this] { return telnet_.Local(kComPort) != TelnetCodec::OptionState::Requested; },
        DeadlineAfter(kServerAnswerMs));
    if (telnet_.Local(kComPort) != TelnetCodec::OptionState::On) {
        const bool refused = telnet_.Local(kComPort) == TelnetCodec::OptionState::Refused;
        Warn(DeviceName() + ": the server " + (refused ? "refused" : "did not answer") +
                 " the RFC 2217 COM-PORT option; the line keeps the server's settings",
             warned_);
        return;
    }
    comPort_ = true;
    ApplyLine();
}

void Rfc2217Port::ApplyLine() {
    if (Line().dtrHandshake || (Line().rtsHandshake && Line().xonXoff)) {
        throw PortError("Cannot open " + DeviceName() + ": this handshaking is not supported");
    }
    const std::array<Setting, 5> settings = SettingsFor(Line());
    for (const Setting& setting : settings) {
        SendCommand(setting.command, setting.value);
    }
    const std::string both(1, kPurgeBothBuffers);
    SendCommand(kPurgeData, both);
    // The requests went out together; one deadline covers all the answers.
    const TcpConnection::Deadline deadline = DeadlineAfter(kServerAnswerMs);
    std::string unconfirmed;
    for (const Setting& setting : settings) {
        if (AwaitReply(setting.command, AnyValue, deadline) != setting.value) {
            unconfirmed += (unconfirmed.empty() ? "" : ", ") + setting.name;
        }
    }
    purgeAnswers_ = AwaitReply(kPurgeData, AnyValue, deadline).has_value();
    if (!unconfirmed.empty()) {
        Warn(DeviceName() + ": the server did not confirm " + unconfirmed +
                 "; the line may not match the box",
             warned_);
    }
}

void Rfc2217Port::Decode(const std::uint8_t* bytes, std::size_t count, std::string& data) {
    std::string decoded;
    std::string replies;
    telnet_.Receive(bytes, count, decoded, replies);
    // While a purge is unanswered, the data that comes left the server
    // before the purge, or is the box's answer to what followed it if the
    // server never confirms: it is held back until that is clear.
    std::size_t keepFrom = 0;
    bool purgeAnswered = false;
    for (const TelnetCodec::ReceivedSubnegotiation& subnegotiation :
         telnet_.TakeSubnegotiations()) {
        if (pendingPurges_ > 0 && IsPurgeAnswer(subnegotiation.bytes)) {
            --pendingPurges_;
            held_.clear();
            keepFrom = pendingPurges_ > 0 ? decoded.size() : subnegotiation.dataBefore;
            purgeAnswered = true;
        } else {
            KeepReply(subnegotiation.bytes);
        }
    }
    if (pendingPurges_ > 0) {
        held_.append(decoded, keepFrom);
        if (TcpConnection::Deadline::clock::now() >= purgeDeadline_) {
            PurgeUnconfirmed(data);
        }
        keepFrom = decoded.size();
    }
    if (purgeAnswered) {
        // The server holds the box's answer back until we acknowledge its
        // purge answer (Nagle's rule: one small segment in flight). Where
        // the system cannot be asked to acknowledge at once (TcpConnection),
        // it delays that by up to 200 ms: a NOP carries it at once.
        replies.push_back(static_cast<char>(kIac));
        replies.push_back(static_cast<char>(kNop));
    }
    if (!replies.empty()) {
        SendWire(replies);
    }
    data.append(decoded, keepFrom);
}

std::string Rfc2217Port::Encode(std::string_view data) {
    std::string wire;
    if (purgeRequested_) {
        // In front of the data, in one segment: the server purges before it
        // passes the data on, and sees both in one read.
        purgeRequested_ = false;
        wire = CommandBytes(kPurgeData, std::string(1, kPurgeReceiveBuffer));
        if (purgeAnswers_) {
            ++pendingPurges_;
            purgeDeadline_ = DeadlineAfter(kServerAnswerMs);
        }
    }
    wire += TelnetCodec::Escape(data);
    return wire;
}

void Rfc2217Port::RequestPurge() {
    // Sent with the next write, and not waited for: Decode holds the data
    // back until the answer comes.
    purgeRequested_ = comPort_ && !purgesOff_;
}

void Rfc2217Port::ReadWaitOver(std::string& data) {
    if (pendingPurges_ > 0 && !held_.empty()) {
        PurgeUnconfirmed(data);
    }
}

void Rfc2217Port::PurgeUnconfirmed(std::string& data) {
    data += held_;
    held_.clear();
    pendingPurges_ = 0;
    purgeAnswers_ = false;
    purgesOff_ = true;
    Warn(DeviceName() + ": the server did not confirm the purge; no purge is asked for again on "
                        "this connection",
         purgeWarned_);
}

void Rfc2217Port::ChangeDtr(bool active) {
    if (!comPort_) {
        throw PortError(DeviceName() +
                        ": the server takes no RFC 2217 commands, so DTR cannot change");
    }
    const std::string wanted(1, active ? kDtrOn : kDtrOff);
    SendCommand(kSetControl, wanted);
    const std::optional<std::string> state =
        AwaitReply(kSetControl, IsDtrState, DeadlineAfter(kServerAnswerMs));
    if (!state) {
        throw PortError(DeviceName() + ": the server did not confirm the DTR change");
    }
    if (*state != wanted) {
        throw PortError(DeviceName() + ": the server refused the DTR change");
    }
}

void Rfc2217Port::SendCommand(std::uint8_t command, std::string_view value) {
    SendWire(CommandBytes(command, value));
}

std::string Rfc2217Port::CommandBytes(std::uint8_t command, std::string_view value) {
    std::string payload(1, static_cast<char>(command));
    payload += value;
    return TelnetCodec::Subnegotiation(kComPort, payload);
}

std::optional<std::string>
Rfc2217Port::AwaitReply(std::uint8_t command, const std::function<bool(std::string_view)>& accept,
                        TcpConnection::Deadline deadline) {
    std::optional<std::string> found;
    const auto take = [&] {
        for (auto reply = replies_.begin(); reply != replies_.end(); ++reply) {
            if (reply->command == command && accept(reply->value)) {
                found = std::move(reply->value);
                replies_.erase(reply);
                return true;
            }
        }
        return false;
    };
    (void)ReceiveUntil(take, deadline);
    return found;
}

void Rfc2217Port::KeepReply(const std::string& subnegotiation) {
    if (subnegotiation.size() < 2 || static_cast<std::uint8_t>(subnegotiation[0]) != kComPort) {
        return;
    }
    const auto code = static_cast<std::uint8_t>(subnegotiation[1]);
    // Only answers to the settings, DTR and purges are waited for;
    // notifications of line and modem state and signatures are not.
    const bool awaited =
        (code >= kServerCodeOffset + kSetBaudRate && code <= kServerCodeOffset + kSetControl) ||
        code == kServerCodeOffset + kPurgeData;
    if (!awaited) {
        return;
    }
    replies_.push_back(
        {static_cast<std::uint8_t>(code - kServerCodeOffset), subnegotiation.substr(2)});
    if (replies_.size() > kMostKeptReplies) {
        replies_.pop_front();
    }
}

void Rfc2217Port::Warn(const std::string& text, bool& warned) {
    if (warn_ && !warned) {
        warned = true;
        warn_(text);
    }
}

} // namespace marbek
