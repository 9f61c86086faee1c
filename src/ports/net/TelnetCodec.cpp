/*
 * Turns a telnet byte stream into plain data one byte at a time, with a parser whose state
 * outlives each call, so a command may be cut anywhere. Option negotiation runs over two state
 * tables, one per side, through shared helpers told apart by the verbs passed in. Answers owed to
 * the peer are appended to a string for the caller to send, and finished subnegotiations queue up
 * until they are taken.
 */
#include "ports/net/TelnetCodec.h"

#include <utility>

namespace marbek {
namespace {

using namespace telnet;

void AppendCommand(std::string& out, std::uint8_t verb, std::uint8_t option) {
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(verb));
    out.push_back(static_cast<char>(option));
}

} // namespace

// The tables have 256 entries, so whatever option byte the peer sends is a valid index.
TelnetCodec::TelnetCodec(std::initializer_list<std::uint8_t> localOptions,
                         std::initializer_list<std::uint8_t> remoteOptions) {
    for (const std::uint8_t option : localOptions) {
        localSupported_[option] = true;
    }
    for (const std::uint8_t option : remoteOptions) {
        remoteSupported_[option] = true;
    }
}

std::string TelnetCodec::RequestLocal(std::uint8_t option) {
    return Request(local_, kWill, option);
}

std::string TelnetCodec::RequestRemote(std::uint8_t option) {
    return Request(remote_, kDo, option);
}

std::string TelnetCodec::Request(std::array<OptionState, 256>& states, std::uint8_t verb,
                                 std::uint8_t option) {
    // A refused or switched-off option may be asked for again. The state changes before the bytes
    // are sent, so a caller that drops them gets an empty string next time.
    if (states[option] == OptionState::On || states[option] == OptionState::Requested) {
        return {};
    }
    states[option] = OptionState::Requested;
    std::string out;
    AppendCommand(out, verb, option);
    return out;
}

void TelnetCodec::Receive(const std::uint8_t* bytes, std::size_t count, std::string& data,
                          std::string& replies) {
    // The caller's string may already hold data, and positions count from this call: with 5 bytes
    // on entry and 3 decoded before the IAC SE, dataBefore is 3, not 8.
    const std::size_t dataAtStart = data.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        switch (parse_) {
        case Parse::Data:
            if (byte == kIac) {
                parse_ = Parse::Command;
            } else {
                data.push_back(static_cast<char>(byte));
            }
            break;
        case Parse::Command:
            Command(byte, data);
            break;
        case Parse::Option:
            Negotiate(verb_, byte, replies);
            parse_ = Parse::Data;
            break;
        case Parse::Sub:
            if (byte == kIac) {
                parse_ = Parse::SubCommand;
            } else {
                KeepSubByte(byte);
            }
            break;
        case Parse::SubCommand:
            if (byte == kIac) {
                parse_ = Parse::Sub;
                KeepSubByte(byte);
            } else if (byte == kSe) {
                // IAC SB IAC SE carries not even an option byte, so nothing is queued for it.
                if (!subTooLong_ && !sub_.empty()) {
                    subnegotiations_.push_back({sub_, data.size() - dataAtStart});
                }
                parse_ = Parse::Data;
            } else {
                // No IAC SE: the subnegotiation is broken off and dropped,
                // and the byte is read as the command it stands for.
                Command(byte, data);
            }
            break;
        }
    }
}

void TelnetCodec::KeepSubByte(std::uint8_t byte) {
    // The option byte counts towards the limit, a doubled 0xFF once. The 65th byte only sets the
    // flag; parsing goes on to the end, so the excess never lands in the data.
    if (sub_.size() < kMaxSubnegotiation) {
        sub_.push_back(static_cast<char>(byte));
    } else {
        subTooLong_ = true;
    }
}

void TelnetCodec::Command(std::uint8_t byte, std::string& data) {
    // Commands without an operand, such as NOP, stay in this state and vanish.
    parse_ = Parse::Data;
    // Must come before the verb test, since 255 is also >= kWill.
    if (byte == kIac) {
        data.push_back(static_cast<char>(kIac));
    } else if (byte >= kWill) {
        verb_ = byte;
        parse_ = Parse::Option;
    } else if (byte == kSb) {
        sub_.clear();
        subTooLong_ = false;
        parse_ = Parse::Sub;
    }
}

void TelnetCodec::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies) {
    switch (verb) {
    case kWill:
        Offered(remote_, remoteSupported_, option, kDo, kDont, replies);
        break;
    case kWont:
        Withdrawn(remote_, option, kDont, replies);
        break;
    case kDo:
        Offered(local_, localSupported_, option, kWill, kWont, replies);
        break;
    // Only DONT is left: Command lets just 251 to 254 through.
    default:
        Withdrawn(local_, option, kWont, replies);
        break;
    }
}

void TelnetCodec::Offered(std::array<OptionState, 256>& states,
                          const std::array<bool, 256>& supported, std::uint8_t option,
                          std::uint8_t yes, std::uint8_t no, std::string& replies) {
    if (!supported[option]) {
        AppendCommand(replies, no, option);
        return;
    }
    if (states[option] == OptionState::On) {
        return; // acknowledging what holds already would start a loop
    }
    // After a request of ours, the peer's message is the answer and gets no reply.
    if (states[option] != OptionState::Requested) {
        AppendCommand(replies, yes, option);
    }
    states[option] = OptionState::On;
}

void TelnetCodec::Withdrawn(std::array<OptionState, 256>& states, std::uint8_t option,
                            std::uint8_t no, std::string& replies) {
    // A repeated WONT or DONT finds the option Off and stays unanswered, which prevents a loop.
    if (states[option] == OptionState::On) {
        states[option] = OptionState::Off;
        AppendCommand(replies, no, option);
    } else if (states[option] == OptionState::Requested) {
        states[option] = OptionState::Refused;
    }
}

std::vector<TelnetCodec::ReceivedSubnegotiation> TelnetCodec::TakeSubnegotiations() {
    // Take these after each Receive: dataBefore refers to that call's data alone.
    return std::exchange(subnegotiations_, {});
}

std::string TelnetCodec::Escape(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (const char c : data) {
        out.push_back(c);
        // Where char is signed, 0xFF reads as -1 and would not equal 255 without the cast.
        if (static_cast<std::uint8_t>(c) == kIac) {
            out.push_back(c);
        }
    }
    return out;
}

std::string TelnetCodec::Subnegotiation(std::uint8_t option, std::string_view payload) {
    std::string out{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(option)};
    // Unescaped, a payload 0xFF would be read as an IAC. Option 44 with payload 01 FF goes out as
    // FF FA 2C 01 FF FF FF F0.
    out += Escape(payload);
    out.push_back(static_cast<char>(kIac));
    out.push_back(static_cast<char>(kSe));
    return out;
}

} // namespace marbek
