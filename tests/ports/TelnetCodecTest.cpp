// The telnet layer on its own: escaping, commands split across receives,
// and the answers to the peer's negotiation.
#include "ports/net/TelnetCodec.h"

#include "PortTestHelpers.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

using namespace telnet;
using State = TelnetCodec::OptionState;
using test::Wire;

// The first list holds the options this side may switch on, the second those the peer may.
// COM-PORT stands only in the first, and echo in neither, so a peer's offer to echo is refused.
TelnetCodec ClientCodec() {
    return TelnetCodec({kBinary, kSuppressGoAhead, kComPort}, {kBinary, kSuppressGoAhead});
}

// What all the pieces gave together. The two subnegotiation vectors run in parallel: entry i of
// one belongs to entry i of the other.
struct Decoded {
    std::string data;
    std::string replies;
    std::vector<std::string> subnegotiations;
    std::vector<std::size_t> subnegotiationsAt; // data bytes before each
};

// Feeds the bytes in pieces of `step` bytes.
Decoded Feed(TelnetCodec& codec, std::string_view bytes, std::size_t step) {
    Decoded out;
    // step must be above zero, or the loop would not advance; substr cuts the last piece short
    // where the bytes run out.
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        const std::string_view piece = bytes.substr(at, step);
        const std::size_t dataBefore = out.data.size();
        codec.Receive(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), out.data,
                      out.replies);
        for (TelnetCodec::ReceivedSubnegotiation& sub : codec.TakeSubnegotiations()) {
            out.subnegotiations.push_back(std::move(sub.bytes));
            // The codec counts dataBefore from the start of one Receive call, so the data that
            // earlier pieces gave is added to get a position in the whole stream.
            out.subnegotiationsAt.push_back(dataBefore + sub.dataBefore);
        }
    }
    return out;
}

TEST(TelnetCodec, DecodesTheSameWhereverTheBytesAreSplit) {
    // Data with a doubled 0xFF, a COM-PORT answer whose value holds an
    // escaped 0xFF, a NOP and a data mark.
    const std::string wire = "a" + Wire({kIac, kIac}) + "b" +
                             Wire({kIac, kSb, kComPort, 101, 0, kIac, kIac, 0, 0, kIac, kSe}) +
                             "c" + Wire({kIac, kNop}) + "d" + Wire({kIac, 242});
    // Step 1 cuts between every two bytes, also inside an escape or a command; the last step feeds
    // everything at once. Each round needs a fresh codec, since one keeps its state between
    // receives.
    for (std::size_t step = 1; step <= wire.size(); ++step) {
        TelnetCodec codec = ClientCodec();
        const Decoded out = Feed(codec, wire, step);
        // The literal is split because a hex escape takes every hex digit after it, and b, c and d
        // are hex digits.
        EXPECT_EQ(out.data, "a\xFF"
                            "bcd")
            << "pieces of " << step;
        EXPECT_EQ(out.replies, "") << "pieces of " << step;
        EXPECT_EQ(out.subnegotiations,
                  std::vector<std::string>{Wire({kComPort, 101, 0, 0xFF, 0, 0})})
            << "pieces of " << step;
        // Three data bytes come before the subnegotiation: a, the 0xFF left of the doubled pair,
        // and b.
        EXPECT_EQ(out.subnegotiationsAt, std::vector<std::size_t>{3}) << "pieces of " << step;
    }
}

TEST(TelnetCodec, EscapesEveryIacItSends) {
    EXPECT_EQ(TelnetCodec::Escape(Wire({0xFF, 'x', 0xFF, 0xFF})),
              Wire({0xFF, 0xFF, 'x', 0xFF, 0xFF, 0xFF, 0xFF}));
    // Only the 0xFF in the payload is doubled; the IACs that frame the subnegotiation stay single,
    // or the peer would read them as data.
    EXPECT_EQ(TelnetCodec::Subnegotiation(kComPort, Wire({1, 0, 0, 0xFF, 0})),
              Wire({kIac, kSb, kComPort, 1, 0, 0, 0xFF, 0xFF, 0, kIac, kSe}));
}

// One exchange with a fresh codec: reply is the complete answer to received, and empty where the
// codec must stay silent.
struct NegotiationCase {
    const char* what;
    std::string received;
    std::string reply;
};

TEST(TelnetCodec, AnswersThePeersOffers) {
    const NegotiationCase cases[] = {
        {"takes binary", Wire({kIac, kDo, kBinary}), Wire({kIac, kWill, kBinary})},
        {"lets the peer send binary", Wire({kIac, kWill, kBinary}), Wire({kIac, kDo, kBinary})},
        {"refuses the peer's echo", Wire({kIac, kWill, kEcho}), Wire({kIac, kDont, kEcho})},
        {"refuses an option it has not got", Wire({kIac, kDo, 24}), Wire({kIac, kWont, 24})},
        {"answers an offer once", Wire({kIac, kDo, kBinary, kIac, kDo, kBinary}),
         Wire({kIac, kWill, kBinary})},
        {"is quiet about what is off already", Wire({kIac, kDont, kEcho, kIac, kWont, 24}), ""},
        {"acknowledges a switch-off",
         Wire({kIac, kDo, kSuppressGoAhead, kIac, kDont, kSuppressGoAhead}),
         Wire({kIac, kWill, kSuppressGoAhead, kIac, kWont, kSuppressGoAhead})},
    };
    for (const NegotiationCase& c : cases) {
        TelnetCodec codec = ClientCodec();
        const Decoded out = Feed(codec, c.received, c.received.size());
        EXPECT_EQ(out.replies, c.reply) << c.what;
        EXPECT_EQ(out.data, "") << c.what;
    }
}

TEST(TelnetCodec, ItsOwnRequestIsAnsweredNotRepeated) {
    TelnetCodec codec = ClientCodec();
    EXPECT_EQ(codec.RequestLocal(kComPort), Wire({kIac, kWill, kComPort}));
    // The first request is still pending, so a second one sends nothing.
    EXPECT_EQ(codec.RequestLocal(kComPort), "");
    EXPECT_EQ(codec.Local(kComPort), State::Requested);
    // This DO is the peer's answer to the WILL above. Replying to it again could keep two ends
    // confirming each other without end.
    EXPECT_EQ(Feed(codec, Wire({kIac, kDo, kComPort}), 3).replies, "");
    EXPECT_EQ(codec.Local(kComPort), State::On);

    TelnetCodec refused = ClientCodec();
    (void)refused.RequestLocal(kComPort);
    EXPECT_EQ(Feed(refused, Wire({kIac, kDont, kComPort}), 3).replies, "");
    // A refusal has its own state, apart from an option that is on or still requested.
    EXPECT_EQ(refused.Local(kComPort), State::Refused);
}

TEST(TelnetCodec, OverlongOrBrokenSubnegotiationIsDroppedAndDataGoesOn) {
    TelnetCodec codec = ClientCodec();
    // The filler alone has kMaxSubnegotiation bytes, and the option byte comes on top. The codec
    // must still find the closing IAC SE, or "ok" would be lost with the rest.
    const std::string overlong = Wire({kIac, kSb, kComPort}) +
                                 std::string(TelnetCodec::kMaxSubnegotiation, 'x') +
                                 Wire({kIac, kSe}) + "ok";
    Decoded out = Feed(codec, overlong, overlong.size());
    EXPECT_TRUE(out.subnegotiations.empty());
    EXPECT_EQ(out.data, "ok");
    // IAC then a negotiation inside a subnegotiation: the subnegotiation
    // ends there, the negotiation counts.
    out = Feed(codec, Wire({kIac, kSb, kComPort, 101, kIac, kDo, 24}) + "z", 8);
    EXPECT_TRUE(out.subnegotiations.empty());
    EXPECT_EQ(out.replies, Wire({kIac, kWont, 24}));
    // No IAC SE was sent, so z arrives as data only if the negotiation really ended the
    // subnegotiation.
    EXPECT_EQ(out.data, "z");
}

} // namespace
} // namespace marbek
