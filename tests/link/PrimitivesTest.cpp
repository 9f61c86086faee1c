#include "link/Primitives.h"

#include "BoxLink.h"
#include "support/StatusPrint.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

using sim::BoxFault;
using sim::FaultKind;
using test::BoxLink;

// Opens the port on a fresh box with the given options.
struct OpenBox : BoxLink {
    explicit OpenBox(sim::BoxOptions options = {}) : BoxLink(std::move(options)) {
        // Opening takes no simulated time, so the clock still stands at 0 and the tests can read
        // Now() as the time waited. A failure is recorded here but does not stop the test.
        EXPECT_EQ(OpenPort(link).status, STATUS_OK);
    }
};

struct AckCase {
    const char* name;
    sim::BoxOptions options;
    char sent;
    Status status;
    std::uint64_t waitedMs;
};

void PrintTo(const AckCase& c, std::ostream* out) {
    *out << c.name;
}

class SendCharAckAnswers : public testing::TestWithParam<AckCase> {};

TEST_P(SendCharAckAnswers, MapToStatus) {
    OpenBox box(GetParam().options);
    EXPECT_EQ(SendCharAck(box.link, GetParam().sent), GetParam().status);
    EXPECT_EQ(box.clock.Now(), GetParam().waitedMs);
}

// A fault lists its kind, position, character, delay and the byte sent in place of the answer. Z
// needs no fault, because the box answers that character with a NAK. Both 0x41 and 0x00 count as a
// wrong answer. The limit is inclusive: an ACK after exactly 1500 ms is accepted, and silence
// costs the full 1500.
INSTANTIATE_TEST_SUITE_P(
    Answers, SendCharAckAnswers,
    testing::Values(AckCase{"Ack", {}, 'D', STATUS_OK, 0}, AckCase{"Nak", {}, 'Z', STATUS_NAK, 0},
                    AckCase{"Stray", BoxLink::WithFault({FaultKind::Stray, 0, 'D', 0, 0x41}), 'D',
                            STATUS_NOT_ACK, 0},
                    AckCase{"Zero", BoxLink::WithFault({FaultKind::Stray, 0, 'D', 0, 0x00}), 'D',
                            STATUS_NOT_ACK, 0},
                    AckCase{"Silence", BoxLink::WithFault({FaultKind::Silent, 1}), 'D',
                            STATUS_ACK_TIMEOUT, 1500},
                    AckCase{"JustInTime", BoxLink::WithFault({FaultKind::Delay, 0, 'D', 1500}), 'D',
                            STATUS_OK, 1500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendCharAck, LateAckIsDroppedBeforeTheNextCharacter) {
    // The ACK is due at 2000 ms, the wait ends at 1500, and the sleep moves the clock to 2100, so
    // the ACK lies in the input when Z is sent. STATUS_OK for Z would mean that it had been read
    // as the answer.
    OpenBox box(BoxLink::WithFault({FaultKind::Delay, 1, 0, 2000}));
    EXPECT_EQ(SendCharAck(box.link, 'D'), STATUS_ACK_TIMEOUT);
    box.link.clock->SleepMs(600);                      // the ACK of 'D' has arrived, unasked by now
    EXPECT_EQ(SendCharAck(box.link, 'Z'), STATUS_NAK); // the answer to 'Z', not the stale ACK
    EXPECT_EQ(SendCharAck(box.link, 'D'), STATUS_OK);
}

// Every primitive drops what the box sent unasked before it writes: here the
// ACK of the command before, which came after its wait had ended. Kept, it
// would be taken for the answer (a frame's ACK in place of its NAK) or become
// the first character of a reply.
struct LateAckCase {
    const char* name;
    std::string before; // sent first; the box answers its last byte late
    std::function<std::string(Link&)> run;
    std::string outcome;
};

void PrintTo(const LateAckCase& c, std::ostream* out) {
    *out << c.name;
}

std::string StatusAndReply(Status status, const std::string& reply) {
    return ResultLine(status) + " " + reply;
}

std::function<std::string(Link&)> Query(std::string command) {
    // Captures the command by copy, because the returned function is kept in the parameter table
    // after the argument of Query is gone.
    return [command](Link& link) {
        std::string reply;
        const Status status = QueryReply(link, command, reply);
        return StatusAndReply(status, reply);
    };
}

class AfterALateAck : public testing::TestWithParam<LateAckCase> {};

TEST_P(AfterALateAck, ThePrimitiveReadsItsOwnAnswer) {
    const LateAckCase& c = GetParam();
    sim::BoxOptions options;
    options.status = "idle";
    // The delay is tied to the last character of before, so that character must not occur earlier
    // in it. In the frame case this is W; where before is just D, nothing is left to send first.
    OpenBox box(BoxLink::WithFault({FaultKind::Delay, 0, c.before.back(), 2000}, options));
    const std::string first = c.before.substr(0, c.before.size() - 1);
    ASSERT_EQ(SendCommand(box.link, first), STATUS_OK);
    ASSERT_EQ(SendCharAck(box.link, c.before.back()), STATUS_ACK_TIMEOUT);
    box.link.clock->SleepMs(600); // the late ACK is waiting now
    // Makes sure the stale ACK is really there. Without it the case would pass even if the
    // primitive dropped nothing.
    ASSERT_GT(box.port.InputCount(), 0U);
    EXPECT_EQ(c.run(box.link), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, AfterALateAck,
    testing::Values(
        LateAckCase{"Firmware1", "D", Query("1"),
                    StatusAndReply(STATUS_OK, std::string(sim::kDefaultFirmware) + "\r")},
        LateAckCase{"Firmware2", "D", Query("2"),
                    StatusAndReply(STATUS_OK, std::string(sim::kDefaultFirmware) + "\r")},
        LateAckCase{"Crystal", "D", Query("Q"),
                    StatusAndReply(STATUS_OK, std::string(sim::kDefaultCrystal) + "\r")},
        LateAckCase{"Status", "D", Query("U"), StatusAndReply(STATUS_OK, "idle\r")},
        LateAckCase{"Character", "D",
                    [](Link& link) { return StatusAndReply(SendCharAck(link, 'Z'), ""); },
                    StatusAndReply(STATUS_NAK, "")},
        LateAckCase{"Poll", "D",
                    [](Link& link) { return StatusAndReply(SendCharPollAck(link, 'Z'), ""); },
                    StatusAndReply(STATUS_NAK, "")},
        // Three bytes where "S" allows two: the box NAKs the frame.
        LateAckCase{"Frame", "#00000010M1S00000002W",
                    [](Link& link) { return StatusAndReply(SendFrameAck(link, "0312AB34"), ""); },
                    StatusAndReply(STATUS_NAK, "")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SendParamCommand, ValuesThatDoNotFitSendNothing) {
    OpenBox box;
    EXPECT_EQ(SendParamCommand(box.link, 'R', 0x0032, 4), STATUS_OK);
    EXPECT_EQ(SendParamCommand(box.link, 'R', 0xFFFF, 4), STATUS_OK);
    EXPECT_EQ(box.box.Transcript(), "R0032RFFFF");
    // 0x10000 is the first value past four hex digits. As a 64-bit value, -1 keeps its sign and is
    // refused instead of going out as FFFF.
    for (const std::int64_t value :
         {std::int64_t{0x10000}, std::int64_t{0x1000D}, std::int64_t{-1}}) {
        EXPECT_EQ(SendParamCommand(box.link, 'R', value, 4), STATUS_BAD_PARAMETER) << value;
    }
    // 16 is 10 in hex, two digits where the command has one. The unchanged transcript below shows
    // that the value is checked before the letter goes out.
    EXPECT_EQ(SendParamCommand(box.link, 'M', 16, 1), STATUS_BAD_PARAMETER);
    EXPECT_EQ(box.box.Transcript(), "R0032RFFFF");
}

TEST(SendCommand, StopsAtTheFirstFailure) {
    OpenBox box(BoxLink::WithFault({FaultKind::Nak, 3}));
    EXPECT_EQ(SendCommand(box.link, ""), STATUS_OK);
    EXPECT_EQ(box.box.Transcript(), "");
    // Each character waits for its own answer. The third gets the NAK, so it is in the transcript,
    // and the six after it are not sent.
    EXPECT_EQ(SendCommand(box.link, "#00001000"), STATUS_NAK);
    EXPECT_EQ(box.box.Transcript(), "#00");
}

TEST(SendFrameAck, OneAnswerForTheWholeFrame) {
    OpenBox box;
    // The box takes a frame only after address, image, byte count and W. The frame then holds the
    // count 03 and three bytes, which land from 0x10 on.
    ASSERT_EQ(SendCommand(box.link, "#00000010"), STATUS_OK);
    ASSERT_EQ(SendCommand(box.link, "M1"), STATUS_OK);
    ASSERT_EQ(SendCommand(box.link, "S00000003"), STATUS_OK);
    ASSERT_EQ(SendCommand(box.link, "W"), STATUS_OK);
    EXPECT_EQ(SendFrameAck(box.link, "0312AB34"), STATUS_OK);
    // An empty input shows that the eight characters brought one answer and not one each.
    EXPECT_EQ(box.port.InputCount(), 0U);
    EXPECT_EQ(box.box.Half(1)[0x10], 0x12);
    EXPECT_EQ(box.box.Half(1)[0x11], 0xAB);
    EXPECT_EQ(box.box.Half(1)[0x12], 0x34);
}

struct PollCase {
    const char* name;
    sim::BoxOptions options;
    Status status;
    std::uint64_t waitedMs;
};

void PrintTo(const PollCase& c, std::ostream* out) {
    *out << c.name;
}

sim::BoxOptions VerifyDelay(std::uint32_t ms) {
    sim::BoxOptions options;
    options.verifyDelayMs = ms;
    return options;
}

class SendCharPollAckAnswers : public testing::TestWithParam<PollCase> {};

TEST_P(SendCharPollAckAnswers, PollSixtyTimes) {
    OpenBox box(GetParam().options);
    EXPECT_EQ(SendCharPollAck(box.link, 'V'), GetParam().status);
    EXPECT_EQ(box.clock.Now(), GetParam().waitedMs);
}

// Sixty looks, 100 ms apart, fall at 0, 100 and so on up to 5900, and one more pause leads to
// 6000. An ACK at 5950 is therefore missed. In the last three cases the box answers after 500 ms,
// and that answer ends the polling. A zero byte counts as a timeout here, although SendCharAck
// reports it as STATUS_NOT_ACK.
INSTANTIATE_TEST_SUITE_P(
    Answers, SendCharPollAckAnswers,
    testing::Values(
        PollCase{"AckAt5s", VerifyDelay(5000), STATUS_OK, 5000},
        PollCase{"AckAt0", VerifyDelay(0), STATUS_OK, 0},
        PollCase{"AckAfterLastLook", VerifyDelay(5950), STATUS_ACK_TIMEOUT, 6000},
        PollCase{"Silence", BoxLink::WithFault({FaultKind::Silent, 1}), STATUS_ACK_TIMEOUT, 6000},
        PollCase{"Zero", BoxLink::WithFault({FaultKind::Stray, 0, 'V', 0, 0x00}),
                 STATUS_ACK_TIMEOUT, 500},
        PollCase{"Nak", BoxLink::WithFault({FaultKind::Nak, 0, 'V'}), STATUS_NAK, 500},
        PollCase{"Stray", BoxLink::WithFault({FaultKind::Stray, 0, 'V'}), STATUS_NOT_ACK, 500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueryReply, ReadsTheLineWithItsCr) {
    OpenBox box;
    std::string reply = "old";
    EXPECT_EQ(QueryReply(box.link, "2Q", reply), STATUS_OK);
    // The reply replaces the old text and keeps its CR, so a caller that shows it has to take the
    // CR off.
    EXPECT_EQ(reply, std::string(sim::kDefaultFirmware) + "\r");
    EXPECT_EQ(box.box.Transcript(), "2"); // only the first character goes out
    EXPECT_EQ(QueryReply(box.link, "", reply), STATUS_REPLY_FAILED);
}

struct ReplyCase {
    const char* name;
    sim::BoxOptions options;
    Status status;
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
    *out << c.name;
}

// The underscore keeps the name apart from the type Status.
sim::BoxOptions Status_(std::string text) {
    sim::BoxOptions options;
    options.status = std::move(text);
    return options;
}

class QueryReplyFailures : public testing::TestWithParam<ReplyCase> {};

TEST_P(QueryReplyFailures, KeepTheOldReply) {
    OpenBox box(GetParam().options);
    std::string reply = "old";
    EXPECT_EQ(QueryReply(box.link, "U", reply), GetParam().status);
    // The table also holds cases that just succeed; only a failure has to leave the old reply
    // untouched.
    if (GetParam().status != STATUS_OK) {
        EXPECT_EQ(reply, "old");
    }
}

// The first byte may take 100 ms, and 101 is too late. Text that arrives without its CR is a
// failure, not a short reply. 254 characters and the CR make 255 and still fit, while 300 are too
// many.
INSTANTIATE_TEST_SUITE_P(
    Replies, QueryReplyFailures,
    testing::Values(
        ReplyCase{"FirstByteLate", BoxLink::WithFault({FaultKind::Delay, 0, 'U', 101}),
                  STATUS_REPLY_FAILED},
        ReplyCase{"FirstByteInTime", BoxLink::WithFault({FaultKind::Delay, 0, 'U', 100}),
                  STATUS_OK},
        ReplyCase{"NoCr", BoxLink::WithFault({FaultKind::NoCr, 0, 'U'}), STATUS_REPLY_FAILED},
        ReplyCase{"Silence", BoxLink::WithFault({FaultKind::Silent, 1}), STATUS_REPLY_FAILED},
        ReplyCase{"Longest", Status_(std::string(254, 's')), STATUS_OK},
        ReplyCase{"TooLongWithoutCr", Status_(std::string(300, 's')), STATUS_REPLY_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenPort, ChecksPortAndChoiceFirst) {
    BoxLink box;
    // A copy, so that taking the port away leaves box.link usable for the second half of the test.
    Link noPort = box.link;
    noPort.port = nullptr;
    EXPECT_EQ(OpenPort(noPort).status, STATUS_NO_PORT);
    EXPECT_EQ(ClosePort(noPort), STATUS_NO_PORT);
    EXPECT_EQ(SendCharAck(noPort, 'D'), STATUS_NO_PORT);
    EXPECT_EQ(SendCommand(noPort, "D"), STATUS_NO_PORT);

    box.link.choice = {-1, "ORBA simulator"};
    EXPECT_EQ(OpenPort(box.link).status, STATUS_NO_INTERFACE);
    EXPECT_EQ(box.port.DeviceName(), "ORBA simulator"); // the one it was made for
    EXPECT_FALSE(box.port.IsOpen());
}

TEST(OpenPort, AppliesTheLineAndTimeouts) {
    OpenBox box;
    EXPECT_TRUE(box.port.IsOpen());
    EXPECT_EQ(box.port.DeviceName(), "ORBA simulator");
    const LineSettings& line = box.port.Line();
    EXPECT_EQ(line.baudRate, 115200U);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, Parity::None);
    EXPECT_EQ(line.stopBits, StopBits::Two);
    // DTR handshake has to stay off, because ResetEmulator drives that line itself.
    EXPECT_FALSE(line.dtrHandshake || line.rtsHandshake || line.xonXoff);
    const PortTimeouts t = box.port.Timeouts();
    EXPECT_EQ(t.readInterval, 1U);
    EXPECT_EQ(t.readConstant, 10U);
    EXPECT_EQ(t.writeConstant, 10U);
    EXPECT_EQ(t.writeMultiplier, 1U);
}

TEST(OpenPort, FailuresToOpen) {
    BoxLink box;
    // A second port on the same box, which accepts only one open port at a time.
    sim::InMemoryPort other(box.box, box.clock);
    Link second = box.link;
    second.port = &other;
    ASSERT_EQ(OpenPort(box.link).status, STATUS_OK);
    const PortOpening busy = OpenPort(second);
    EXPECT_EQ(busy.status, STATUS_OPEN_FAILED); // the box is busy
    EXPECT_NE(busy.whyNot, "") << "the port's own text, for the line";
    // Closed before the next attempt, so that its failure cannot come from a busy box.
    EXPECT_EQ(ClosePort(box.link), STATUS_OK);
    sim::InMemoryPort unnamed(box.box, box.clock, "");
    Link third = box.link;
    third.port = &unnamed;
    EXPECT_EQ(OpenPort(third).status, STATUS_OPEN_FAILED); // no device
}

TEST(ClosePort, IsHarmlessWhenClosed) {
    OpenBox box;
    EXPECT_EQ(ClosePort(box.link), STATUS_OK);
    // The second call finds the port closed already and still returns STATUS_OK, so a caller need
    // not ask first.
    EXPECT_EQ(ClosePort(box.link), STATUS_OK);
    EXPECT_FALSE(box.port.IsOpen());
}

TEST(Primitives, VanishedDeviceIsNotATimeout) {
    OpenBox box(BoxLink::WithFault({FaultKind::HangUp, 1}));
    // Throwing keeps a lost device apart from STATUS_ACK_TIMEOUT. The dialogues turn it into the
    // line "Error COMPORT: device disconnected".
    EXPECT_THROW((void)SendCharAck(box.link, 'D'), PortError);
}

} // namespace
} // namespace marbek
