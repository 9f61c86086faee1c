/*
 * Drives an in-memory serial port joined to a simulated box and checks the port's contract:
 * timeouts, queues, errors, DTR and line speed. What is written goes straight to the box, and a
 * read moves the clock forward until the next answer is due or the read constant has passed. Most
 * tests use a simulated clock, so they can compare exact milliseconds without real waiting; the
 * last one uses the system clock. The port must be open before any I/O, and a box serves one open
 * port at a time.
 */
#include "sim/InMemoryPort.h"

#include "BoxTalk.h"
#include "link/Clock.h"
#include "sim/BoxEngine.h"
#include "sim/SimClock.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace marbek::sim::test {
namespace {

using marbek::PortError;
using marbek::PortTimeout;

// Expects PortError with the given text from an operation.
#define EXPECT_PORT_ERROR(statement, text)                                                         \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no PortError from " #statement;                                      \
        } catch (const PortError& e) {                                                             \
            EXPECT_STREQ(e.what(), text);                                                          \
        }                                                                                          \
    } while (false)

// An open port on a box, with a clock the test drives.
class MemoryPort : public testing::Test {
  protected:
    explicit MemoryPort(BoxOptions options = {})
        : box(std::move(options)), port(box, clock, "sim") {
        port.Open();
    }

    // The longest wait for a single byte, in milliseconds; a test sets it before it reads.
    void ReadConstant(std::uint32_t ms) { port.SetReadConstant(ms); }

    // The port is built from the box and the clock and frees the box when destroyed, so it must
    // stay the last of the three: members are built in this order and destroyed in reverse.
    BoxEngine box;
    SimClock clock;
    InMemoryPort port;
};

// The timeout must take neither more nor less than the set time, as the clock moves only by what
// the port sleeps.
TEST_F(MemoryPort, ReadWithNothingComingWaitsExactlyReadConstant) {
    for (const std::uint32_t wait : {10U, 100U, 1500U}) {
        ReadConstant(wait);
        const std::uint64_t before = clock.Now();
        EXPECT_THROW((void)port.ReadChar(), PortTimeout);
        EXPECT_EQ(clock.Now() - before, wait);
    }
}

// The verify answer is due after 500 ms, so the read ends there and does not use up its 1500 ms.
TEST_F(MemoryPort, ByteDueWithinTheWaitIsReturnedWhenDue) {
    ReadConstant(1500);
    port.WriteChar('V');
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    EXPECT_EQ(clock.Now(), 500U);
}

// The end of the wait still belongs to it: a byte due at 500 ms is returned by a wait of 500 ms.
TEST_F(MemoryPort, ByteDueExactlyAtTheEndOfTheWaitIsReturned) {
    ReadConstant(500);
    port.WriteChar('V');
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    EXPECT_EQ(clock.Now(), 500U);
}

// A timeout takes nothing from the box. The second read starts at 100 ms and gets the answer at
// 500 ms, its original due time.
TEST_F(MemoryPort, ByteDueAfterTheWaitStaysQueuedForTheNextRead) {
    ReadConstant(100);
    port.WriteChar('V');
    EXPECT_THROW((void)port.ReadChar(), PortTimeout);
    EXPECT_EQ(clock.Now(), 100U);
    EXPECT_EQ(port.InputCount(), 0U);
    ReadConstant(1500);
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    EXPECT_EQ(clock.Now(), 500U);
}

// A count neither waits nor moves the clock; it sees what has arrived by now. The firmware line is
// ready at once but queued behind "V", so all 33 bytes show up together at 500 ms.
TEST_F(MemoryPort, InputCountCountsWhatIsDueByNow) {
    port.WriteChar('V');
    port.WriteChar('2');
    EXPECT_EQ(port.InputCount(), 0U);
    clock.Advance(499);
    EXPECT_EQ(port.InputCount(), 0U);
    clock.Advance(1);
    // The firmware line queued behind the verify answer.
    EXPECT_EQ(port.InputCount(), 1U + 32U);
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    EXPECT_EQ(port.InputCount(), 32U);
}

// The terminator is part of the result. Without pacing the line is there at once, and the clock
// stays at 0.
TEST_F(MemoryPort, ReadUntilReturnsTheLineWithItsTerminator) {
    ReadConstant(100);
    port.WriteChar('2');
    EXPECT_EQ(port.ReadUntil('\r', 255), std::string(kDefaultFirmware) + "\r");
    EXPECT_EQ(clock.Now(), 0U);
}

// Four of the 32 bytes are taken and 28 remain for later reads. A maximum of 0 returns at once
// with nothing taken.
TEST_F(MemoryPort, ReadUntilStopsAtMaxLength) {
    ReadConstant(100);
    port.WriteChar('2');
    EXPECT_EQ(port.ReadUntil('\r', 4), "ORBA");
    EXPECT_EQ(port.InputCount(), 28U);
    EXPECT_EQ(port.ReadUntil('\r', 0), "");
}

// The two ACKs are read while looking for the carriage return, then the wait for a third byte runs
// out. They are not put back, so the input is empty afterwards.
TEST_F(MemoryPort, ReadUntilWithoutTerminatorTimesOutAndLosesTheBytes) {
    ReadConstant(100);
    port.WriteChar('D');
    port.WriteChar('D');
    EXPECT_THROW((void)port.ReadUntil('\r', 255), PortTimeout);
    EXPECT_EQ(clock.Now(), 100U);
    EXPECT_EQ(port.InputCount(), 0U);
}

// Answers of "DDD" due at the given times, by delaying each one.
std::vector<BoxFault> SpacedAnswers(std::uint32_t first, std::uint32_t second,
                                    std::uint32_t third) {
    std::vector<BoxFault> faults;
    std::uint64_t n = 0;
    for (const std::uint32_t ms : {first, second, third}) {
        BoxFault delay{FaultKind::Delay};
        // Raised before use, because fault positions count from 1.
        delay.atByte = ++n;
        delay.delayMs = ms;
        faults.push_back(delay);
    }
    return faults;
}

TEST(InMemoryPort, ReadUntilWaitsForEachByteOnItsOwn) {
    // Each delay counts from the write, not from the answer before, so the answers come at 60, 120
    // and 180 ms with gaps of 60 ms.
    BoxEngine box(BoxOptions{.faults = SpacedAnswers(60, 120, 180)});
    SimClock clock;
    InMemoryPort port(box, clock);
    port.Open();
    port.SetReadConstant(100);
    port.WriteString("DDD");
    // 180 ms for the three, but never more than 100 ms for one of them.
    EXPECT_EQ(port.ReadUntil('\r', 3), kAck + kAck + kAck);
    EXPECT_EQ(clock.Now(), 180U);
}

// The first byte is there at once, but the second is due at 150 ms, beyond the 100 ms allowed for
// one byte. The bytes already read do not extend that wait.
TEST(InMemoryPort, ReadUntilTimesOutOnAGapInTheLine) {
    BoxEngine box(BoxOptions{.faults = SpacedAnswers(0, 150, 150)});
    SimClock clock;
    InMemoryPort port(box, clock);
    port.Open();
    port.SetReadConstant(100);
    port.WriteString("DDD");
    EXPECT_THROW((void)port.ReadUntil('\r', 3), PortTimeout);
    EXPECT_EQ(clock.Now(), 100U);
}

TEST_F(MemoryPort, OpenEmptiesTheQueuesAndKeepsTheBox) {
    port.WriteChar('2');
    port.WriteChar('V');
    ASSERT_GT(port.InputCount(), 0U);
    // Reading one byte leaves the rest of the firmware line, and the verify answer behind it, for
    // the reopening to discard.
    ASSERT_EQ(port.ReadChar(), 'O');
    for (const char c : std::string("I2M")) {
        port.WriteChar(c);
    }
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Open();
    EXPECT_EQ(port.InputCount(), 0U);
    // Well past the 500 ms of the verify, to show that its answer was dropped and is not merely
    // late.
    clock.Advance(1000);
    EXPECT_EQ(port.InputCount(), 0U);
    // The box is still inside "M", waiting for its digit.
    port.WriteChar('2');
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    EXPECT_EQ(box.ActiveHalf(), 2);
    EXPECT_EQ(box.LoadHalf(), 2);
}

// A second Open must not empty the queues as a first one does, so the answer to "D" is still
// there.
TEST_F(MemoryPort, OpenOnAnOpenPortDoesNothing) {
    port.WriteChar('D');
    port.Open();
    EXPECT_EQ(port.InputCount(), 1U);
}

// A port made without a name takes the simulator's default one.
TEST_F(MemoryPort, DeviceNameIsTheOneItWasMadeWith) {
    EXPECT_EQ(port.DeviceName(), "sim");
    EXPECT_EQ(InMemoryPort(box, clock).DeviceName(), kSimulatorPortName);
}

TEST_F(MemoryPort, TimeoutsAndLineAreKept) {
    // Four different values, so that a mix-up of the fields would show.
    const marbek::PortTimeouts timeouts{1, 2, 3, 4};
    port.SetTimeouts(timeouts);
    EXPECT_EQ(port.Timeouts().readConstant, 2U);
    EXPECT_EQ(port.Timeouts().writeMultiplier, 4U);
    marbek::LineSettings line;
    line.baudRate = 9600;
    port.SetLine(line);
    EXPECT_EQ(port.Line().baudRate, 9600U);
}

// Open claims the box. A refused Open leaves the second port closed, and it can be tried again
// once the first has closed.
TEST_F(MemoryPort, SecondPortOnTheBoxIsBusyUntilTheFirstCloses) {
    InMemoryPort other(box, clock);
    EXPECT_PORT_ERROR(other.Open(), "device busy");
    EXPECT_FALSE(other.IsOpen());
    port.Close();
    other.Open();
    EXPECT_TRUE(other.IsOpen());
}

// The inner port is never closed by hand; its destructor has to release the box, or the next Open
// would find it busy.
TEST_F(MemoryPort, DestroyedOpenPortFreesTheBox) {
    port.Close();
    {
        InMemoryPort other(box, clock);
        other.Open();
    }
    port.Open();
    EXPECT_TRUE(port.IsOpen());
}

// The name is checked without claiming the box, so a failed Open leaves nothing to undo.
TEST(InMemoryPort, EmptyDeviceNameDoesNotOpen) {
    BoxEngine box;
    SimClock clock;
    InMemoryPort port(box, clock, "");
    EXPECT_PORT_ERROR(port.Open(), "no device name");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(box.Attached());
}

// Each I/O operation of the contract, for the error cases.
struct PortOp {
    const char* name;
    // Takes the port by reference, so one entry can run on a closed port as well as on a
    // disconnected one.
    std::function<void(InMemoryPort&)> run;
};

void PrintTo(const PortOp& op, std::ostream* out) {
    *out << op.name;
}

// Every operation here has to fail in the same way on a closed port and on a hung-up box. An
// operation added to the port needs an entry to be covered by both tests.
const PortOp kIoOps[] = {
    {"WriteChar", [](InMemoryPort& p) { p.WriteChar('D'); }},
    {"WriteString", [](InMemoryPort& p) { p.WriteString("D"); }},
    {"WaitForReadCompletion", [](InMemoryPort& p) { p.WaitForReadCompletion(); }},
    {"ReadChar", [](InMemoryPort& p) { (void)p.ReadChar(); }},
    {"ReadUntil", [](InMemoryPort& p) { (void)p.ReadUntil('\r', 10); }},
    {"InputCount", [](InMemoryPort& p) { (void)p.InputCount(); }},
    {"ClearDTR", [](InMemoryPort& p) { p.ClearDTR(); }},
    {"SetDTR", [](InMemoryPort& p) { p.SetDTR(); }},
};

class MemoryPortIo : public testing::TestWithParam<PortOp> {};

// Tried both on a port that was never opened and on one closed again. The empty transcript shows
// that no byte got through to the box.
TEST_P(MemoryPortIo, ClosedPortRefuses) {
    BoxEngine box;
    SimClock clock;
    InMemoryPort port(box, clock);
    EXPECT_PORT_ERROR(GetParam().run(port), "port not open");
    port.Open();
    port.Close();
    EXPECT_PORT_ERROR(GetParam().run(port), "port not open");
    EXPECT_TRUE(box.Transcript().empty());
}

TEST_P(MemoryPortIo, HungUpBoxIsADisconnectedDevice) {
    BoxFault hangUp{FaultKind::HangUp};
    hangUp.atByte = 1;
    // The fault sits on byte 1, so the very first write breaks the line.
    BoxEngine box(BoxOptions{.faults = {hangUp}});
    SimClock clock;
    InMemoryPort port(box, clock);
    port.Open();
    // The write that the box hangs up on fails too.
    EXPECT_PORT_ERROR(port.WriteChar('D'), "device disconnected");
    EXPECT_PORT_ERROR(GetParam().run(port), "device disconnected");
    // Close still closes, so that the next dialogue is told the same.
    EXPECT_PORT_ERROR(port.Close(), "device disconnected");
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(box.Attached());
    EXPECT_PORT_ERROR(port.Open(), "device disconnected");
    EXPECT_FALSE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Ops, MemoryPortIo, testing::ValuesIn(kIoOps),
                         [](const testing::TestParamInfo<PortOp>& info) {
                             return std::string(info.param.name);
                         });

// Bytes go to the box one by one, so the third, which causes the hang-up, is recorded and the last
// two are never delivered.
TEST(InMemoryPort, HangUpInsideAWriteDeliversUpToIt) {
    BoxFault hangUp{FaultKind::HangUp};
    hangUp.atByte = 3;
    BoxEngine box(BoxOptions{.faults = {hangUp}});
    SimClock clock;
    InMemoryPort port(box, clock);
    port.Open();
    EXPECT_PORT_ERROR(port.WriteString("DDDDD"), "device disconnected");
    EXPECT_EQ(box.Transcript(), "DDD");
}

// DTR pulses of several lengths: 10 ms or more resets the box.
struct DtrCase {
    // How long DTR stays inactive between ClearDTR and SetDTR.
    std::uint32_t lowMs;
    bool resets;
};

void PrintTo(const DtrCase& c, std::ostream* out) {
    *out << "low " << c.lowMs << " ms";
}

// MemoryPort is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MemoryPortDtr : public MemoryPort, public testing::WithParamInterface<DtrCase> {};

TEST_P(MemoryPortDtr, LongPulseResetsTheBox) {
    // One answer already arrived; the box is inside "#" and the rest of its
    // answers wait behind the verify.
    port.WriteString("DV#00");
    // At 5 ms only the ACK for "D" has arrived. The verify answer and the three ACKs for "#00" are
    // still with the box.
    clock.Advance(5);
    ASSERT_EQ(port.InputCount(), 1U);

    port.ClearDTR();
    clock.SleepMs(GetParam().lowMs);
    port.SetDTR();

    // Both edges are logged with their times, even when the pulse is too short to reset the box.
    ASSERT_EQ(port.DtrLog().size(), 2U);
    EXPECT_FALSE(port.DtrLog()[0].active);
    EXPECT_EQ(port.DtrLog()[0].atMs, 5U);
    EXPECT_TRUE(port.DtrLog()[1].active);
    EXPECT_EQ(port.DtrLog()[1].atMs, 5U + GetParam().lowMs);
    // Leaving the unfinished "#" is the visible sign of a reset.
    EXPECT_EQ(box.InCommandMode(), GetParam().resets);
    clock.Advance(1000);
    // What arrived before the pulse stays; a reset box drops what it had
    // not sent yet.
    EXPECT_EQ(port.InputCount(), GetParam().resets ? 1U : 5U);
}

// The values 9 and 10 stand on either side of the limit, and 0 is a pulse with no time between its
// edges.
INSTANTIATE_TEST_SUITE_P(Pulses, MemoryPortDtr,
                         testing::Values(DtrCase{0, false}, DtrCase{9, false}, DtrCase{10, true},
                                         DtrCase{50, true}));

// DTR stays low for 20 ms and is never raised by hand, so closing the port has to settle whether
// the box resets.
TEST_F(MemoryPort, ClosingWithDtrLowResetsTheBox) {
    port.WriteString("#00");
    port.ClearDTR();
    clock.Advance(20);
    port.Close();
    EXPECT_TRUE(box.InCommandMode());
    // The port opens with DTR active again: no second reset.
    port.Open();
    port.WriteString("#00");
    clock.Advance(20);
    port.Close();
    // Still inside "#", with two of its eight digits read: closing with DTR active leaves the box
    // alone.
    EXPECT_FALSE(box.InCommandMode());
}

class PacedMemoryPort : public MemoryPort {
  protected:
    // Same fixture, but each character takes 96 us on the line in either direction.
    PacedMemoryPort() : MemoryPort(BoxOptions{.pace = true}) {}
};

TEST_F(PacedMemoryPort, BytesTakeTheirTimeBothWays) {
    ReadConstant(100);
    // 'D' arrives after 96 us, its ACK after another 96 us.
    port.WriteChar('D');
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    // The two characters take 192 us, less than one millisecond, so the clock has not moved yet.
    EXPECT_EQ(clock.Now(), 0U);
    // The query and its 32-byte reply take 33 character times, 3.2 ms: the
    // clock follows in whole milliseconds.
    port.WriteChar('2');
    EXPECT_EQ(port.ReadUntil('\r', 255), std::string(kDefaultFirmware) + "\r");
    EXPECT_EQ(clock.Now(), 3U);
}

TEST_F(PacedMemoryPort, FullFrameTakesItsLineTime) {
    ReadConstant(1500);
    port.WriteString("#00000000S00000080W");
    // Long enough for the 19 setup characters and their answers. These are read off next, so that
    // the following read can only return the frame's ACK.
    clock.Advance(100);
    ASSERT_EQ(port.InputCount(), 19U);
    for (int i = 0; i < 19; ++i) {
        (void)port.ReadChar();
    }
    const std::uint64_t start = clock.Now();
    port.WriteString(Frame(std::string(128, '\x55')));
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    // 258 characters out and one back at 96 us each: 24.8 ms.
    EXPECT_EQ(clock.Now() - start, 24U);
    EXPECT_EQ(box.Half(1)[127], 0x55);
}

TEST_F(MemoryPort, TicksThatWrapAreFollowed) {
    // Puts the clock 100 ms short of the largest 32-bit value; the count that follows lets the
    // port see a time before the wrap. The verify answer then falls 400 ms past that value and
    // must still come after exactly 500 ms.
    clock.Advance(0xFFFFFFFFULL - 100);
    (void)port.InputCount();
    ReadConstant(1500);
    port.WriteChar('V');
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    EXPECT_EQ(clock.Now(), 0xFFFFFFFFULL - 100 + 500);
}

TEST(InMemoryPort, SystemClockSleepsUntilTheByteIsDue) {
    BoxEngine box(BoxOptions{.verifyDelayMs = 30});
    marbek::SystemClock clock;
    InMemoryPort port(box, clock);
    port.Open();
    port.SetReadConstant(1000);
    const auto start = std::chrono::steady_clock::now();
    port.WriteChar('V');
    EXPECT_EQ(port.ReadChar(), BoxEngine::kAck);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Only a lower bound is checked, since a real sleep may run longer on a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(29));
    port.SetReadConstant(20);
    // The one answer has been read, so nothing is left to come and the read has to time out on the
    // real clock too.
    EXPECT_THROW((void)port.ReadChar(), PortTimeout);
}

} // namespace
} // namespace marbek::sim::test
