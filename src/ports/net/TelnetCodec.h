#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace marbek {

// Telnet's command bytes and the options an RFC 2217 client deals with.
namespace telnet {
inline constexpr std::uint8_t kSe = 240;
inline constexpr std::uint8_t kNop = 241;
inline constexpr std::uint8_t kSb = 250;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kIac = 255;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;
} // namespace telnet

// The telnet layer of a connection, without any I/O: it turns received bytes
// into data, answers the peer's option negotiation, collects
// subnegotiations, and escapes what is sent. A command split across two
// receives is completed by the second.
//
// Negotiation: an option this side supports is accepted when the peer asks
// for it, every other one is refused (WONT to DO, DONT to WILL); an option
// that is on and switched off by the peer is acknowledged once. A request
// that crosses the peer's own request for the same option counts as its
// answer, so that no two sides loop.
class TelnetCodec {
  public:
    enum class OptionState {
        Off,       // never asked for, or switched off
        Requested, // this side asked; no answer yet
        On,        // agreed
        Refused,   // this side asked and the peer said no
    };

    // localOptions: what this side will do when asked (answers to DO);
    // remoteOptions: what it lets the peer do (answers to WILL).
    TelnetCodec(std::initializer_list<std::uint8_t> localOptions,
                std::initializer_list<std::uint8_t> remoteOptions);

    // The bytes that ask to switch an option on, this side's (WILL) or the
    // peer's (DO); empty when it is on or asked for already.
    [[nodiscard]] std::string RequestLocal(std::uint8_t option);
    [[nodiscard]] std::string RequestRemote(std::uint8_t option);
    [[nodiscard]] OptionState Local(std::uint8_t option) const noexcept { return local_[option]; }
    [[nodiscard]] OptionState Remote(std::uint8_t option) const noexcept { return remote_[option]; }

    // Decodes received bytes: data (IAC IAC as one 0xFF) is appended to
    // data, the answers owed to the peer's negotiation to replies. Other
    // commands (NOP, GA, a break, ...) are dropped.
    void Receive(const std::uint8_t* bytes, std::size_t count, std::string& data,
                 std::string& replies);

    // A subnegotiation as received: its option byte followed by its
    // unescaped payload, and where it stood among the data: the number of
    // data bytes the Receive call that completed it had appended before it.
    struct ReceivedSubnegotiation {
        std::string bytes;
        std::size_t dataBefore = 0;
    };
    // The subnegotiations completed since the last call, in the order they
    // came. One longer than kMaxSubnegotiation bytes is dropped.
    [[nodiscard]] std::vector<ReceivedSubnegotiation> TakeSubnegotiations();

    static constexpr std::size_t kMaxSubnegotiation = 64;

    // data with each 0xFF doubled, as it goes on the wire.
    [[nodiscard]] static std::string Escape(std::string_view data);
    // IAC SB option payload IAC SE, the payload escaped.
    [[nodiscard]] static std::string Subnegotiation(std::uint8_t option, std::string_view payload);

  private:
    enum class Parse { Data, Command, Option, Sub, SubCommand };

    // The byte after an IAC.
    void Command(std::uint8_t byte, std::string& data);
    void KeepSubByte(std::uint8_t byte);
    void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies);
    // Asks for an option of one side's table (verb WILL or DO).
    [[nodiscard]] static std::string Request(std::array<OptionState, 256>& states,
                                             std::uint8_t verb, std::uint8_t option);
    // One side of the negotiation: the peer offers (WILL, DO) or withdraws
    // (WONT, DONT) an option of that side's table.
    static void Offered(std::array<OptionState, 256>& states,
                        const std::array<bool, 256>& supported, std::uint8_t option,
                        std::uint8_t yes, std::uint8_t no, std::string& replies);
    static void Withdrawn(std::array<OptionState, 256>& states, std::uint8_t option,
                          std::uint8_t no, std::string& replies);

    std::array<bool, 256> localSupported_{};
    std::array<bool, 256> remoteSupported_{};
    std::array<OptionState, 256> local_{};
    std::array<OptionState, 256> remote_{};
    Parse parse_ = Parse::Data;
    std::uint8_t verb_ = 0;
    std::string sub_;
    bool subTooLong_ = false;
    std::vector<ReceivedSubnegotiation> subnegotiations_;
};

} // namespace marbek
