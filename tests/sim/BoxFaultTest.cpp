/*
 * Gives a box one or more faults, sends it ordinary traffic and checks what reaches the host. A
 * fault is tied either to the number of a received byte or to a command letter, and alters the
 * answer, its time or the line itself. The later tests show that the box's own state still moves
 * on as if the answer had gone out unchanged.
 */
#include "BoxTalk.h"
#include "sim/BoxEngine.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace marbek::sim::test {
namespace {

const std::string kFirmware = kDefaultFirmware;

// Byte numbers start at 1 and count every received byte, digits and frame data included.
BoxFault AtByte(FaultKind kind, std::uint64_t n) {
    BoxFault fault{kind};
    fault.atByte = n;
    return fault;
}

// Matches the letter only where it stands as a command, and does so each time it comes, while a
// NAK set by byte number fires once.
BoxFault OnCommand(FaultKind kind, char command) {
    BoxFault fault{kind};
    fault.command = command;
    return fault;
}

// Works on its own copy, so the fault passed in is left as it was.
BoxFault WithStray(BoxFault fault, std::uint8_t stray) {
    fault.strayByte = stray;
    return fault;
}

struct FaultCase {
    const char* name;
    std::vector<BoxFault> faults;
    std::string sent;
    std::string answered;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.sent << '"';
}

class BoxFaults : public testing::TestWithParam<FaultCase> {};

// TalkAll also collects answers that a fault has delayed. The short status text keeps the expected
// strings readable.
TEST_P(BoxFaults, ChangeWhatGoesOnTheWire) {
    BoxOptions options;
    options.faults = GetParam().faults;
    options.status = "st";
    BoxEngine box(options);
    EXPECT_EQ(TalkAll(box, GetParam().sent), GetParam().answered);
}

// A stray byte replaces an ACK or a NAK but not a text reply, so in "2D" the firmware line passes
// and the ACK for "D" becomes "A". A missing carriage return waits for a text reply in the same
// way: in "D2U" only the reply to "2" loses it. Silence lasts from its byte onwards. A hang-up
// also discards answers already queued, which is why "DDD" gives nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Faults, BoxFaults,
    testing::Values(
        FaultCase{"NakAtByteFiresOnce", {AtByte(FaultKind::Nak, 2)}, "DDD", kAck + kNak + kAck},
        FaultCase{
            "NakOnCommandEveryTime", {OnCommand(FaultKind::Nak, 'D')}, "DMD", kNak + kAck + kNak},
        FaultCase{
            "NakOnCommandNotOnItsDigits", {OnCommand(FaultKind::Nak, 'E')}, "E3", kNak + kAck},
        FaultCase{"NakInsteadOfReply", {OnCommand(FaultKind::Nak, 'U')}, "U", kNak},
        // Byte 13 lies inside the frame "02AABB" (bytes 11 to 16): the
        // frame's single answer is the one refused.
        FaultCase{"NakInsideFrameHitsTheFrame",
                  {AtByte(FaultKind::Nak, 13)},
                  "S00000002W02AABBD",
                  Acks(10) + kNak + kAck},
        FaultCase{"SilentFromByte", {AtByte(FaultKind::Silent, 2)}, "DDD", kAck},
        FaultCase{"SilentOnCommand", {OnCommand(FaultKind::Silent, 'U')}, "DUD", kAck},
        FaultCase{"StrayAtByte", {AtByte(FaultKind::Stray, 1)}, "DD", "A" + kAck},
        FaultCase{"StrayInsteadOfNak", {AtByte(FaultKind::Stray, 1)}, "X", "A"},
        FaultCase{
            "StrayWaitsForAnAck", {AtByte(FaultKind::Stray, 1)}, "2D", kFirmware + "\r" + "A"},
        FaultCase{"StrayOnCommandOwnByte",
                  {WithStray(OnCommand(FaultKind::Stray, 'D'), 0x00)},
                  "D",
                  std::string(1, '\0')},
        FaultCase{"NoCrOnCommand", {OnCommand(FaultKind::NoCr, 'U')}, "UD", "st" + kAck},
        FaultCase{
            "NoCrWaitsForAReply", {AtByte(FaultKind::NoCr, 1)}, "D2U", kAck + kFirmware + "st\r"},
        FaultCase{"DelayKeepsTheAnswer", {OnCommand(FaultKind::Delay, 'D')}, "D", kAck},
        FaultCase{"HangUpDropsWhatWasQueued", {AtByte(FaultKind::HangUp, 2)}, "DDD", ""},
        FaultCase{"HangUpOnCommand", {OnCommand(FaultKind::HangUp, 'W')}, "W", ""},
        FaultCase{"FaultsCombine",
                  {AtByte(FaultKind::NoCr, 1), AtByte(FaultKind::Nak, 2)},
                  "DQ",
                  kAck + kNak}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(BoxFault, DelayMovesTheAnswerAndWhatFollows) {
    BoxFault delay = AtByte(FaultKind::Delay, 1);
    delay.delayMs = 30;
    BoxEngine box(BoxOptions{.faults = {delay}});
    box.Receive('D', 1000);
    box.Receive('D', 2000);
    // The first answer moves from 1000 to 31,000 us. The second was ready at 2000 but has to wait
    // behind it.
    EXPECT_EQ(box.TakeDue(30'999), "");
    EXPECT_EQ(box.TakeDue(31'000), kAck + kAck);
}

TEST(BoxFault, DelayAddsToTheVerifyDelay) {
    BoxFault delay = OnCommand(FaultKind::Delay, 'V');
    delay.delayMs = 6000;
    BoxEngine box(BoxOptions{.faults = {delay}});
    box.Receive('V', 0);
    // The fault's 6000 ms come on top of the box's own 500 ms.
    EXPECT_EQ(box.NextDueUs(), 6'500'000U);
}

// The byte that triggers the hang-up is still recorded, but the "D" after it is neither recorded
// nor counted.
TEST(BoxFault, HangUpEndsTheLineForGood) {
    BoxEngine box(BoxOptions{.faults = {AtByte(FaultKind::HangUp, 2)}});
    (void)Talk(box, "D");
    EXPECT_FALSE(box.HungUp());
    box.Receive('M', 0);
    EXPECT_TRUE(box.HungUp());
    box.Receive('D', 0);
    EXPECT_EQ(box.Transcript(), "DM");
    EXPECT_EQ(box.ReceivedCount(), 2U);
    EXPECT_FALSE(box.NextDueUs().has_value());
    // The byte that hung up the line was still taken in.
    EXPECT_FALSE(box.InCommandMode());
}

TEST(BoxFault, StateAdvancesUnderAFault) {
    // The frame's ACK is turned into a NAK on the wire, but the box took the
    // frame: a host that retried would see a box that moved on.
    BoxEngine box(BoxOptions{.faults = {AtByte(FaultKind::Nak, 16)}});
    // "S00000003W" is bytes 1 to 10 and the first frame bytes 11 to 16, so the fault hits that
    // frame's only answer.
    EXPECT_EQ(TalkAll(box, "S00000003W02AABB01CC"), Acks(10) + kNak + kAck);
    EXPECT_EQ(box.Half(1)[0], 0xAA);
    // The second frame landed at address 2, right after the two bytes of the frame that was
    // refused on the wire.
    EXPECT_EQ(box.Half(1)[2], 0xCC);
}

// Only the answers are suppressed; each command and frame still takes effect, up to the start of
// emulation.
TEST(BoxFault, SilentBoxStillLoads) {
    BoxEngine box(BoxOptions{.faults = {AtByte(FaultKind::Silent, 1)}});
    EXPECT_EQ(TalkAll(box, Download(0, 1, "\x5A") + "J00000000"), "");
    EXPECT_EQ(box.Half(1)[0], 0x5A);
    EXPECT_TRUE(box.EmulationRunning());
}

} // namespace
} // namespace marbek::sim::test
