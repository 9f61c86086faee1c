/*
 * Feeds bytes to a simulated box one at a time, each with a time in microseconds, and compares the
 * ACK, NAK and text bytes that come back. Most tests send a string through Talk and then look at
 * the box's mode, memory halves or recorded resets. The box keeps its state between calls, so the
 * order of the exchanges inside a test matters: address, half and size come first, then "W", then
 * data frames until the size is used up, after which bytes are commands again. Time is passed in
 * by the tests, so delays are checked without waiting.
 */
#include "sim/BoxEngine.h"

#include "BoxTalk.h"
#include "core/Crc16.h"
#include "sim/program/BoxFiles.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace marbek::sim::test {
namespace {

// Replies in text end with a carriage return, which the engine adds; the whole line is 32 bytes.
const std::string kFirmwareLine = std::string(kDefaultFirmware) + "\r";

// One exchange in command mode: what the host sends, byte by byte, and what
// the box must answer to all of it, in order.
struct CommandCase {
    const char* name;
    // May hold a NUL byte, so it is a std::string built with a length where needed, not a C
    // string.
    std::string sent;
    std::string answered;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of CommandCase.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.sent << '"';
}

class BoxCommand : public testing::TestWithParam<CommandCase> {};

// Each case gets a fresh box, so address and size start at zero and no case depends on another.
TEST_P(BoxCommand, AnswersByteByByte) {
    BoxEngine box;
    EXPECT_EQ(Talk(box, GetParam().sent), GetParam().answered);
    // Whatever happened, the box is back in command mode for the next one.
    EXPECT_TRUE(box.InCommandMode());
    EXPECT_EQ(Talk(box, "D"), kAck);
}

// A command letter and each of its digits get an answer of their own, and a refusal comes at the
// digit that settles it. "#0000FFFF" is 9 characters and so 9 ACKs. Address plus size may reach
// 0x10000 but not pass it: 0xFFFF + 1 fits, while 0xFFFF + 2 turns the last digit's ACK into a
// NAK, whichever of the two came first. In the wrap case 0xFFFFFFFF + 0x10 would be 0xF in 32 bits
// and seem to fit, yet it must be refused. The case names become test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Commands, BoxCommand,
    testing::Values(
        CommandCase{"Hello", "D", kAck}, CommandCase{"FirmwareOne", "1", kFirmwareLine},
        CommandCase{"FirmwareTwo", "2", kFirmwareLine},
        CommandCase{"Crystal", "Q", std::string(kDefaultCrystal) + "\r"},
        CommandCase{"Status", "U", "Half 1 active, emulation off, nothing loaded\r"},
        CommandCase{"Address", "#0000FFFF", Acks(9)}, CommandCase{"Size", "S00010000", Acks(9)},
        CommandCase{"Jump", "J12345678", Acks(9)}, CommandCase{"HalfOne", "M1", Acks(2)},
        CommandCase{"HalfTwo", "M2", Acks(2)}, CommandCase{"HalfZero", "M0", kAck + kNak},
        CommandCase{"HalfThree", "M3", kAck + kNak}, CommandCase{"SwitchOne", "I1", Acks(2)},
        CommandCase{"SwitchTwo", "I2", Acks(2)}, CommandCase{"SwitchThree", "I3", kAck + kNak},
        CommandCase{"EpromFirst", "E1", Acks(2)}, CommandCase{"EpromLast", "E6", Acks(2)},
        CommandCase{"EpromZero", "E0", kAck + kNak}, CommandCase{"EpromSeven", "E7", kAck + kNak},
        CommandCase{"EpromHexDigit", "EA", kAck + kNak}, CommandCase{"Reset", "R0032", Acks(5)},
        CommandCase{"CrcOfNothing", "&0000", Acks(5)},
        CommandCase{"CrcMismatch", "&0001", Acks(4) + kNak},
        CommandCase{"WriteWithoutSize", "W", kAck}, CommandCase{"UnknownLetter", "X", kNak},
        CommandCase{"LowerCaseCommand", "d", kNak}, CommandCase{"DigitAsCommand", "0", kNak},
        CommandCase{"CarriageReturn", "\r", kNak},
        CommandCase{"NulByte", std::string(1, '\0'), kNak},
        CommandCase{"LowerCaseDigit", "#0000000a", Acks(8) + kNak},
        CommandCase{"LowerCaseHalf", "Ma", kAck + kNak},
        CommandCase{"NonHexDigitEndsCommand", "S0G", Acks(2) + kNak},
        CommandCase{"SizeAboveHalf", "S00010001", Acks(8) + kNak},
        CommandCase{"SizeFarAbove", "SFFFFFFFF", Acks(8) + kNak},
        CommandCase{"AddressPlusSizeFits", "#0000FFFFS00000001", Acks(18)},
        CommandCase{"AddressPlusSizePastEnd", "#0000FFFFS00000002", Acks(17) + kNak},
        CommandCase{"SizeThenAddressPastEnd", "S00008000#00008001", Acks(17) + kNak},
        CommandCase{"AddressAtEndWithNoData", "#00010000", Acks(9)},
        CommandCase{"AddressPastEnd", "#00010001", Acks(8) + kNak},
        CommandCase{"AddressWraps32Bits", "S00000010#FFFFFFFF", Acks(17) + kNak}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// A refused value must leave no trace, neither in the half nor in the size that later limits are
// computed from.
TEST(BoxEngine, RefusedParameterKeepsItsPreviousValue) {
    BoxEngine box;
    ASSERT_EQ(Talk(box, "M2"), Acks(2));
    ASSERT_EQ(Talk(box, "M3"), kAck + kNak);
    EXPECT_EQ(box.LoadHalf(), 2);
    ASSERT_EQ(Talk(box, "S00000100S00020000"), Acks(17) + kNak);
    // The refused size did not replace 0x100: "#" is checked against it.
    EXPECT_EQ(Talk(box, "#0000FF00"), Acks(9));
    // With the size still 0x100, address 0xFF00 ends exactly at 0x10000 and fits, while 0xFF01
    // ends one byte past it and is refused at its last digit.
    EXPECT_EQ(Talk(box, "#0000FF01"), Acks(8) + kNak);
}

// The texts are sent as given, followed by a carriage return. An empty text therefore still gives
// a reply of one byte, and a host waiting for the end of the line gets it.
TEST(BoxEngine, OptionTextsAreTheReplies) {
    BoxOptions options;
    options.firmware = "TEST";
    options.crystal = "";
    options.status = "custom";
    BoxEngine box(options);
    EXPECT_EQ(Talk(box, "2"), "TEST\r");
    EXPECT_EQ(Talk(box, "Q"), "\r");
    EXPECT_EQ(Talk(box, "U"), "custom\r");
}

// A box with a download under way, for the data frames.
class BoxWrite : public testing::Test {
  protected:
    // "#", "M", "S" and "W" for count bytes, checked.
    void StartWrite(std::uint32_t address, int half, std::uint32_t count) {
        // The size comes before "W" because a "W" with size 0 does not open a write. The text is 9
        // + 2 + 9 + 1 = 21 characters, each with its own ACK.
        const std::string start = "#" + Hex(address, 8) + "M" +
                                  Hex(static_cast<std::uint32_t>(half), 1) + "S" + Hex(count, 8) +
                                  "W";
        // A failed ASSERT returns from this helper only, which is also why the helper has to
        // return void.
        ASSERT_EQ(Talk(box, start), Acks(start.size()));
    }

    // GoogleTest builds the fixture anew for each test, so both halves start blank.
    BoxEngine box;
};

// The frame "01AB" is a count of 1 and the byte 0xAB. Its four characters share one ACK, unlike
// the characters of a command.
TEST_F(BoxWrite, FrameOfOneByteLandsAtTheAddress) {
    StartWrite(0x1234, 1, 1);
    EXPECT_FALSE(box.InCommandMode());
    EXPECT_EQ(Talk(box, "01AB"), kAck);
    EXPECT_EQ(box.Half(1)[0x1234], 0xAB);
    // The neighbours on both sides show that the address is neither off by one nor written twice.
    EXPECT_EQ(box.Half(1)[0x1233], BoxEngine::kBlank);
    EXPECT_EQ(box.Half(1)[0x1235], BoxEngine::kBlank);
    // One byte was announced and one has arrived, so the write ends by itself, with no closing
    // command.
    EXPECT_TRUE(box.InCommandMode());
}

// A frame of 128 bytes, count "80" in hex, is the largest the box takes. The other half is checked
// in full to show that "M" alone picks the target.
TEST_F(BoxWrite, FullFrameGoesToTheHalfOfM) {
    const marbek::test::Bytes data = marbek::test::RandomBytes(7, 128);
    StartWrite(0x100, 2, 128);
    EXPECT_EQ(Talk(box, Frame(std::string(data.begin(), data.end()))), kAck);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), box.Half(2).begin() + 0x100));
    EXPECT_TRUE(std::all_of(box.Half(1).begin(), box.Half(1).end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(box.InCommandMode());
}

TEST_F(BoxWrite, FrameCountAbove128IsRefusedAtOnce) {
    // A size of 129 leaves room for a frame of 129 bytes, so the refusal can only come from the
    // limit for a single frame. The count is 0x81, sent as "8" and then "1".
    StartWrite(0, 1, 129);
    // NAK right after the count: the frame's length is unknown.
    EXPECT_EQ(Talk(box, "8"), "");
    EXPECT_EQ(Talk(box, "1"), kNak);
    EXPECT_TRUE(box.InCommandMode());
}

// An empty frame would never bring the write closer to its end; it is refused at the second count
// digit and ends the write.
TEST_F(BoxWrite, FrameCountZeroIsRefused) {
    StartWrite(0, 1, 1);
    EXPECT_EQ(Talk(box, "00"), kNak);
    EXPECT_TRUE(box.InCommandMode());
}

// A bad digit in the count is answered at once, as the box cannot know how much data would follow.
// A bad digit in the data is answered only at the end of the frame.
TEST_F(BoxWrite, BadCountDigitIsRefusedAtOnce) {
    StartWrite(0, 1, 1);
    EXPECT_EQ(Talk(box, "g"), kNak);
    EXPECT_TRUE(box.InCommandMode());
}

// The data is one byte longer than a full frame, so the write has to stay open after the first ACK
// and close after the second.
TEST_F(BoxWrite, OneHundredTwentyNineBytesTakeTwoFrames) {
    const marbek::test::Bytes data = marbek::test::RandomBytes(9, 129);
    const std::string text(data.begin(), data.end());
    StartWrite(0, 1, 129);
    EXPECT_EQ(Talk(box, Frame(text.substr(0, 128))), kAck);
    EXPECT_FALSE(box.InCommandMode());
    EXPECT_EQ(Talk(box, Frame(text.substr(128))), kAck);
    EXPECT_TRUE(box.InCommandMode());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), box.Half(1).begin()));
}

TEST_F(BoxWrite, MalformedDataIsReadToItsEndThenRefusedAndDropped) {
    // The count 3 announces six data digits. The first call brings four of them, the next a fifth,
    // and the NAK comes with the sixth.
    StartWrite(0, 1, 3);
    // One answer for the whole frame, after its last digit.
    EXPECT_EQ(Talk(box, "03AAgB"), "");
    EXPECT_EQ(Talk(box, "C"), "");
    EXPECT_EQ(Talk(box, "C"), kNak);
    // Even the valid byte 0xAA before the bad digit is dropped: a frame is stored whole or not at
    // all.
    EXPECT_EQ(box.Half(1)[0], BoxEngine::kBlank);
    // The write is over: the next byte is a command again.
    EXPECT_TRUE(box.InCommandMode());
    EXPECT_EQ(Talk(box, "D"), kAck);
}

// The count 3 is a valid frame length but exceeds the 2 bytes left of the size. The box still
// reads all six digits, so that the rest of the frame is not taken for commands.
TEST_F(BoxWrite, FrameRunningPastSizeIsRefusedAfterItsEnd) {
    StartWrite(0, 1, 2);
    EXPECT_EQ(Talk(box, "03AABB"), "");
    EXPECT_EQ(Talk(box, "CC"), kNak);
    EXPECT_EQ(box.Half(1)[0], BoxEngine::kBlank);
    EXPECT_TRUE(box.InCommandMode());
}

// The first frame, "021122", is stored and acknowledged by itself. The second, "0233g4", fails on
// its last byte, so 0x33 is not stored either and address 2 stays blank.
TEST_F(BoxWrite, FailedFrameKeepsTheFramesBefore) {
    StartWrite(0, 1, 4);
    EXPECT_EQ(Talk(box, "0211220233g4"), kAck + kNak);
    EXPECT_EQ(box.Half(1)[0], 0x11);
    EXPECT_EQ(box.Half(1)[1], 0x22);
    EXPECT_EQ(box.Half(1)[2], BoxEngine::kBlank);
}

// The size is counted down by the data, so after one byte it is 0.
TEST_F(BoxWrite, WriteUsesTheSizeUp) {
    StartWrite(0, 1, 1);
    ASSERT_EQ(Talk(box, "0142"), kAck);
    // A second "W" without a new "S" has nothing to take.
    EXPECT_EQ(Talk(box, "W"), kAck);
    EXPECT_TRUE(box.InCommandMode());
    // Both digits are refused as unknown commands. In an open write they would be a frame count
    // and get no answer at all.
    EXPECT_EQ(Talk(box, "04"), kNak + kNak);
}

TEST_F(BoxWrite, CrcOfTheDataSinceWIsChecked) {
    const std::string data = "\x01\x02\x03";
    // Computed with the same CRC function the helpers use, over the raw bytes and not over their
    // hex text.
    const auto crc =
        Crc16Of(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    StartWrite(0, 1, 3);
    ASSERT_EQ(Talk(box, Frame(data)), kAck);
    EXPECT_EQ(Talk(box, "&" + Hex(crc, 4)), Acks(5));
    // Flipping the lowest bit changes only the last of the four hex digits; the letter and all
    // four digits are taken before the comparison, so only the fifth answer is a NAK.
    EXPECT_EQ(Talk(box, "&" + Hex(crc ^ 1U, 4)), Acks(4) + kNak);
}

// 65536 bytes from address 0 fill a half exactly, in 512 frames. That makes 540 ACKs: 28 for the
// command characters and 512 for the frames.
TEST(BoxEngine, WholeHalfDownloadsAndVerifies) {
    BoxEngine box;
    const marbek::test::Bytes data = marbek::test::RandomBytes(3, BoxEngine::kHalfSize);
    const std::string text(data.begin(), data.end());
    EXPECT_EQ(Talk(box, Download(0, 2, text)), DownloadAnswers(text.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), box.Half(2).begin()));
    // The verify answer is due after the default delay of 500 ms, here at 1,500,000 us.
    box.Receive('V', 1'000'000);
    EXPECT_EQ(box.TakeDue(1'500'000), kAck);
    // The data went to half 2, yet half 1 is still the active one, since no "J" has started the
    // loaded half.
    EXPECT_EQ(box.StatusLine(), "Half 1 active, emulation off, 65536 bytes at 0000 in half 2");
}

// The verify answer comes after its delay, and tells whether the last CRC
// check held.
struct VerifyCase {
    const char* name;
    // Sent before the verify, with all its answers taken, so that the next due time is that of the
    // verify answer.
    std::string before;
    std::uint32_t delayMs;
    std::string answer;
};

void PrintTo(const VerifyCase& c, std::ostream* out) {
    *out << c.name;
}

class BoxVerify : public testing::TestWithParam<VerifyCase> {};

// The answer must be missing one microsecond before its time and present exactly on it. With 500
// ms that is 1,499,999 and 1,500,000 us.
TEST_P(BoxVerify, AnswersAfterTheDelay) {
    BoxOptions options;
    options.verifyDelayMs = GetParam().delayMs;
    BoxEngine box(options);
    (void)TalkAll(box, GetParam().before);
    const std::uint64_t sent = 1'000'000;
    box.Receive('V', sent);
    // Widened before the multiplication, as milliseconds times 1000 could overflow 32 bits.
    const std::uint64_t due = sent + std::uint64_t{GetParam().delayMs} * 1000;
    ASSERT_EQ(box.NextDueUs(), due);
    // Without a delay the answer is due the moment "V" is sent, and there is no earlier moment to
    // look at.
    if (GetParam().delayMs > 0) {
        EXPECT_EQ(box.TakeDue(due - 1), "");
    }
    EXPECT_EQ(box.TakeDue(due), GetParam().answer);
}

// Verify answers ACK unless the last CRC check failed, so a box that was never checked passes as
// well. In the bad case the byte 0x41 is loaded and then checked against 0000. A following "W"
// clears that failure even when its size is 0 and no data comes.
INSTANTIATE_TEST_SUITE_P(
    Verify, BoxVerify,
    testing::Values(VerifyCase{"NoCheckYet", "", 500, kAck},
                    VerifyCase{"GoodCrc", Download(0, 1, "abc"), 500, kAck},
                    VerifyCase{"BadCrc", "#00000000M1S00000001W0141&0000", 500, kNak},
                    // A new write forgets the failed check.
                    VerifyCase{"BadCrcThenNewWrite", "#00000000M1S00000001W0141&0000S00000000W",
                               500, kAck},
                    VerifyCase{"ShortDelay", "", 20, kAck}, VerifyCase{"NoDelay", "", 0, kAck}),
    [](const testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// The answers form one queue. The ACK for "D" is ready at 1000 us but may not overtake the verify
// answer due at 500,000 us.
TEST(BoxEngine, AnswersLeaveInOrderBehindADelayedOne) {
    BoxEngine box;
    box.Receive('V', 0);
    box.Receive('D', 1000);
    EXPECT_EQ(box.TakeDue(499'999), "");
    EXPECT_EQ(box.TakeDue(500'000), kAck + kAck);
}

// Outside a download there is no start to wait for. The digits are hex, so 0064 is recorded as
// 100.
TEST(BoxEngine, ResetAfterSwitchIsPulledAtOnce) {
    BoxEngine box;
    ASSERT_EQ(Talk(box, "I2R0064"), Acks(7));
    EXPECT_EQ(box.ActiveHalf(), 2);
    EXPECT_EQ(box.TargetResets(), std::vector<std::uint32_t>{100});
}

// Each reset is recorded separately and in order, 0x0032 as 50, and a length of 0 still counts as
// one.
TEST(BoxEngine, ResetOnItsOwnIsPulledAtOnce) {
    BoxEngine box;
    ASSERT_EQ(Talk(box, "R0032R0000"), Acks(10));
    EXPECT_EQ(box.TargetResets(), (std::vector<std::uint32_t>{50, 0}));
}

TEST(BoxEngine, ResetInADownloadWaitsForTheStart) {
    BoxEngine box;
    // 29 answers: 9 for "#", 2 for "M", 2 for "E", 5 for "R", 9 for "S", 1 for "W" and 1 for the
    // frame.
    ASSERT_EQ(Talk(box, "#00000000M2E5R0032S00000001W0199"), Acks(29));
    EXPECT_TRUE(box.TargetResets().empty());
    EXPECT_EQ(box.ActiveHalf(), 1);
    EXPECT_FALSE(box.EmulationRunning());
    // The CRC of the single byte 0x99. "J" is what makes the loaded half active, turns emulation
    // on and pulls the held reset.
    ASSERT_EQ(Talk(box, "&" + Hex(Crc16Update(0x99, 0), 4) + "J00000000"), Acks(14));
    EXPECT_EQ(box.TargetResets(), std::vector<std::uint32_t>{50});
    EXPECT_EQ(box.ActiveHalf(), 2);
    EXPECT_TRUE(box.EmulationRunning());
    EXPECT_EQ(box.StatusLine(), "Half 2 active, emulation on, 1 bytes at 0000 in half 2");
    // The reset was pulled once; a second start pulls none.
    ASSERT_EQ(Talk(box, "J00000000"), Acks(9));
    EXPECT_EQ(box.TargetResets().size(), 1U);
}

// "#" opens a download, which turns emulation off. As no "M" follows, the data goes to the half
// that "I2" made active.
TEST(BoxEngine, DownloadStopsEmulationAndLoadsTheActiveHalfByDefault) {
    BoxEngine box;
    ASSERT_EQ(Talk(box, "I2J00000000"), Acks(11));
    ASSERT_TRUE(box.EmulationRunning());
    ASSERT_EQ(Talk(box, "#00000010"), Acks(9));
    EXPECT_FALSE(box.EmulationRunning());
    EXPECT_EQ(box.LoadHalf(), 2);
    ASSERT_EQ(Talk(box, "S00000001W0177"), Acks(11));
    EXPECT_EQ(box.Half(2)[0x10], 0x77);
}

// The first line gives the box something worth keeping: data in half 2, and half 2 active with
// emulation on.
TEST(BoxEngine, DtrResetClearsTheProtocolStateOnly) {
    BoxEngine box;
    ASSERT_EQ(Talk(box, Download(0x20, 2, "xyz") + "J00000020"), DownloadAnswers(3) + Acks(9));
    // Stopped inside a frame, with the answers not yet taken.
    for (const char c : std::string("#00000040M1E3R0010S00000005W02")) {
        box.Receive(static_cast<std::uint8_t>(c), 0);
    }
    // The commands earn 9 + 2 + 2 + 5 + 9 + 1 = 28 answers; the frame count "02" earns none, as
    // its frame is not complete.
    ASSERT_EQ(box.QueuedCount(), 28U);
    ASSERT_FALSE(box.InCommandMode());

    box.DtrReset();

    EXPECT_EQ(box.QueuedCount(), 0U);
    EXPECT_TRUE(box.InCommandMode());
    EXPECT_FALSE(box.EmulationRunning());
    EXPECT_EQ(box.EpromType(), 0U);
    // The active half and the memory outlive the reset, while queue, mode, EPROM type and
    // emulation go back to their start values.
    EXPECT_EQ(box.ActiveHalf(), 2);
    EXPECT_EQ(box.Half(2)[0x21], 'y');
    // The pending reset is gone: a start after the reset pulls none.
    EXPECT_EQ(Talk(box, "J00000000"), Acks(9));
    EXPECT_TRUE(box.TargetResets().empty());
    // Address and size are cleared: a whole half fits again from 0.
    EXPECT_EQ(Talk(box, "S00010000"), Acks(9));
}

TEST(BoxEngine, PacedLineSpacesEveryAnswerByte) {
    BoxOptions options;
    options.pace = true;
    BoxEngine box(options);
    // 11 bits at 115200 baud: 95.5 us, rounded up.
    ASSERT_EQ(box.CharTimeUs(), 96U);
    box.Receive('D', 1000);
    EXPECT_EQ(box.NextDueUs(), 1096U);
    EXPECT_EQ(box.TakeDue(1096), kAck);
    box.Receive('2', 2000);
    // Byte n of a reply is due n character times after the query. After 31 of them the text is
    // out; the carriage return is byte 32 and comes 96 us later.
    EXPECT_EQ(box.TakeDue(2000 + 31 * 96), kFirmwareLine.substr(0, 31));
    EXPECT_EQ(box.TakeDue(2000 + 32 * 96), "\r");
}

// With a character time of 0, all 32 bytes of the line share the due time of the query.
TEST(BoxEngine, UnpacedAnswersAreDueAtOnce) {
    BoxEngine box;
    EXPECT_EQ(box.CharTimeUs(), 0U);
    box.Receive('2', 5000);
    EXPECT_EQ(box.TakeDue(5000), kFirmwareLine);
}

// The box never lets its time run backwards: the second "D", stamped 10, counts as sent at 5000,
// so both answers are due then.
TEST(BoxEngine, TimeGoingBackIsTakenAsThePrevious) {
    BoxEngine box;
    box.Receive('D', 5000);
    box.Receive('D', 10);
    EXPECT_EQ(box.TakeDue(4999), "");
    EXPECT_EQ(box.TakeDue(5000), kAck + kAck);
}

TEST(BoxEngine, TranscriptHoldsEveryReceivedByte) {
    BoxEngine box;
    // The zero byte is appended as a char, because a string literal would end at it. The text also
    // holds a refused letter and a refused digit, which must be recorded too.
    const std::string sent = std::string("D2xM3") + '\0' + "\xFF";
    (void)Talk(box, sent);
    EXPECT_EQ(box.Transcript(), sent);
    EXPECT_EQ(box.ReceivedCount(), sent.size());
}

// A second Attach is refused and does not disturb the first; only Detach makes the box free again.
TEST(BoxEngine, OnePortAtATime) {
    BoxEngine box;
    EXPECT_TRUE(box.Attach());
    EXPECT_FALSE(box.Attach());
    box.Detach();
    EXPECT_TRUE(box.Attach());
}

TEST(BoxFiles, SramAndTranscriptAreWrittenWhole) {
    marbek::test::TempDir dir;
    BoxEngine box;
    // Two bytes at 0xFFFE fill the last two places of half 2, since 0xFFFE + 2 is exactly 0x10000.
    const std::string sent = Download(0xFFFE, 2, "\x12\x34");
    ASSERT_EQ(Talk(box, sent), DownloadAnswers(2));
    const Result<void> sramWritten = WriteSramFile(box, dir.File("sram.bin"));
    ASSERT_TRUE(sramWritten) << sramWritten.Why();
    const Result<void> transcriptWritten = WriteTranscriptFile(box, dir.File("transcript.txt"));
    ASSERT_TRUE(transcriptWritten) << transcriptWritten.Why();

    const marbek::test::Bytes sram = marbek::test::ReadBytes(dir.File("sram.bin"));
    ASSERT_EQ(sram.size(), BoxEngine::kSramSize);
    // The file holds half 1 and then half 2, so address 0xFFFE of half 2 is at 0x10000 + 0xFFFE =
    // 0x1FFFE. The last byte of half 1, at 0xFFFF, stays blank.
    EXPECT_EQ(sram[0x1FFFE], 0x12);
    EXPECT_EQ(sram[0x1FFFF], 0x34);
    EXPECT_EQ(sram[0xFFFF], 0xFF);
    const marbek::test::Bytes transcript = marbek::test::ReadBytes(dir.File("transcript.txt"));
    EXPECT_EQ(std::string(transcript.begin(), transcript.end()), sent);
}

// Two ways to fail: a file in a folder that does not exist, and a path that is itself a folder.
// The first message must name the path, so that a user can tell which file it was.
TEST(BoxFiles, UnwritablePathIsReported) {
    marbek::test::TempDir dir;
    BoxEngine box;
    const Result<void> sram = WriteSramFile(box, dir.File("missing/sram.bin"));
    EXPECT_FALSE(sram);
    EXPECT_NE(sram.Why().find("missing/sram.bin"), std::string::npos) << sram.Why();
    const Result<void> transcript = WriteTranscriptFile(box, dir.Path().string());
    EXPECT_FALSE(transcript);
    EXPECT_NE(transcript.Why(), "");
}

} // namespace
} // namespace marbek::sim::test
