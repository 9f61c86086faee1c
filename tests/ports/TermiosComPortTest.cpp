#include "ports/posix/TermiosComPort.h"

#include "PortTestHelpers.h"
#include "PseudoTerminal.h"
#include "support/TestFiles.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <vector>

namespace marbek {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using test::PortErrorOf;

// Short, so that the tests that wait for silence stay fast.
constexpr std::uint32_t kReadMs = 20;
// For reads of bytes that are on their way: long enough for a loaded machine,
// and never waited out when the port works.
constexpr std::uint32_t kArrivingMs = 2000;

PortTimeouts TestTimeouts() {
    PortTimeouts t;
    t.readInterval = 1;
    t.readConstant = kReadMs;
    t.writeConstant = 10;
    t.writeMultiplier = 1;
    return t;
}

std::string AllByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// The box never reads, so the device's buffer fills and the driver stops
// taking bytes: a write far larger than the buffer fails within its 20 ms.
void ExpectAWriteNotTakenInTime(TermiosComPort& open) {
    PortTimeouts t = TestTimeouts();
    t.writeConstant = 20;
    t.writeMultiplier = 0;
    open.SetTimeouts(t);
    EXPECT_THROW(open.WriteString(std::string(1 << 20, 'x')), PortError);
}

// The port on the slave side of a fresh pseudo-terminal, closed; the test
// plays the box on the master side.
class PortOnPty : public testing::Test {
  protected:
    PortOnPty() { port.SetTimeouts(TestTimeouts()); }

    // Bytes from the master side reach the slave asynchronously: waits up to
    // two seconds until the port holds count bytes, and returns what it holds.
    std::size_t WaitForInput(std::size_t count) {
        const auto deadline = SteadyClock::now() + 2s;
        std::size_t held = port.InputCount();
        while (held < count && SteadyClock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            held = port.InputCount();
        }
        return held;
    }

    std::string ReadChars(std::size_t count) {
        std::string bytes;
        while (bytes.size() < count) {
            bytes.push_back(static_cast<char>(port.ReadChar()));
        }
        return bytes;
    }

    test::PseudoTerminal pty;
    TermiosComPort port{pty.SlavePath()};
};

// ---- line settings ----

// A Linux pseudo-terminal keeps the speed, the stop bits and the handshake
// flags it is given, but always reports 8 data bits without parity; so only
// the box's own 8N2 shows its data bits and parity here.
struct LineCase {
    const char* name;
    LineSettings line;
    speed_t speed;
    bool twoStopBits;
    bool rtsCts;
    bool xonXoff;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

LineSettings Line(std::uint32_t baud, int dataBits, Parity parity, StopBits stopBits) {
    LineSettings line;
    line.baudRate = baud;
    line.dataBits = dataBits;
    line.parity = parity;
    line.stopBits = stopBits;
    return line;
}

LineSettings WithHandshake(bool rts, bool xonXoff) {
    LineSettings line;
    line.rtsHandshake = rts;
    line.xonXoff = xonXoff;
    return line;
}

class LineSettingsReachDevice : public PortOnPty, public testing::WithParamInterface<LineCase> {};

TEST_P(LineSettingsReachDevice, AfterOpen) {
    const LineCase& c = GetParam();
    port.SetLine(c.line);
    port.Open();
    const termios t = pty.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(t.c_cflag & PARENB, 0U);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
    EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
    EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xonXoff);
    // Raw: no line editing, no echo, no output processing.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0U);
    EXPECT_EQ(t.c_oflag & OPOST, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineSettingsReachDevice,
    testing::Values(LineCase{"Box115200_8N2", LineSettings{}, B115200, true, false, false},
                    LineCase{"Baud9600_8N1", Line(9600, 8, Parity::None, StopBits::One), B9600,
                             false, false, false},
                    LineCase{"Baud19200_8N1", Line(19200, 8, Parity::None, StopBits::One), B19200,
                             false, false, false},
                    LineCase{"RtsHandshake", WithHandshake(true, false), B115200, true, true,
                             false},
                    LineCase{"XonXoff", WithHandshake(false, true), B115200, true, false, true}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

struct BadLineCase {
    const char* name;
    LineSettings line;
};

void PrintTo(const BadLineCase& c, std::ostream* out) {
    *out << c.name;
}

LineSettings WithDtrHandshake() {
    LineSettings line;
    line.dtrHandshake = true;
    return line;
}

class UnsupportedLineSettings : public PortOnPty,
                                public testing::WithParamInterface<BadLineCase> {};

TEST_P(UnsupportedLineSettings, OpenThrowsAndLeavesThePortFree) {
    port.SetLine(GetParam().line);
    EXPECT_THROW(port.Open(), PortError);
    EXPECT_FALSE(port.IsOpen());
    port.SetLine(LineSettings{});
    EXPECT_NO_THROW(port.Open());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsupportedLineSettings,
    testing::Values(BadLineCase{"NineDataBits", Line(115200, 9, Parity::None, StopBits::Two)},
                    BadLineCase{"FourDataBits", Line(115200, 4, Parity::None, StopBits::Two)},
                    BadLineCase{"ZeroBaud", Line(0, 8, Parity::None, StopBits::Two)},
                    BadLineCase{"BaudWithoutASpeed", Line(115201, 8, Parity::None, StopBits::Two)},
                    BadLineCase{"BaudBeyondInt32",
                                Line(3'000'000'000U, 8, Parity::None, StopBits::Two)},
                    BadLineCase{"DtrHandshake", WithDtrHandshake()},
                    BadLineCase{"RtsAndXonXoff", WithHandshake(true, true)}),
    [](const testing::TestParamInfo<BadLineCase>& info) { return std::string(info.param.name); });

// ---- writing ----

TEST_F(PortOnPty, WriteCharArrivesAtTheBox) {
    port.Open();
    port.WriteChar('D');
    EXPECT_EQ(pty.Receive(1), "D");
}

// The largest frame of a download: 2 count digits and 128 bytes as hex, under
// the write timeout the link sets (10 ms + 1 ms a character).
TEST_F(PortOnPty, LargestFrameWithinTheWriteTimeout) {
    std::string frame = "80";
    for (int i = 0; i < 128; ++i) {
        frame += "A5";
    }
    ASSERT_EQ(frame.size(), 258U);
    port.Open();
    port.WriteString(frame);
    EXPECT_EQ(pty.Receive(frame.size()), frame);
}

TEST_F(PortOnPty, EveryByteValueReachesTheBoxUnchanged) {
    port.Open();
    port.WriteString(AllByteValues());
    EXPECT_EQ(pty.Receive(256), AllByteValues());
}

TEST_F(PortOnPty, EmptyWriteIsNotAFailure) {
    port.Open();
    EXPECT_NO_THROW(port.WriteString(""));
}

TEST_F(PortOnPty, WriteNotTakenInTimeThrowsPortError) {
    port.Open();
    ExpectAWriteNotTakenInTime(port);
}

// ---- the driver calls a pseudo-terminal cannot show ----

// What the port asked of the driver, recorded by stand-ins that answer as a
// real adapter would.
struct DriverRequest {
    unsigned long request;
    int value;
    bool operator==(const DriverRequest&) const = default;
};
std::vector<DriverRequest> driverRequests;

TermiosComPort::DriverCalls RecordingCalls() {
    return {[](int, unsigned long request, int* lines) {
                driverRequests.push_back({request, *lines});
                return 0;
            },
            [](int fd, int queue) {
                driverRequests.push_back({0, queue});
                return ::tcflush(fd, queue);
            }};
}

class DriverCallsOnPty : public PortOnPty {
  protected:
    DriverCallsOnPty() {
        driverRequests.clear();
        recorded.SetTimeouts(TestTimeouts());
    }
    TermiosComPort recorded{pty.SlavePath(), RecordingCalls()};
};

TEST_F(DriverCallsOnPty, DtrRaiseAndLowerAskForTheDtrLine) {
    recorded.Open();
    recorded.SetDTR();
    recorded.ClearDTR();
    recorded.Close();
    EXPECT_EQ(driverRequests,
              (std::vector<DriverRequest>{{TIOCMBIS, TIOCM_DTR}, {TIOCMBIC, TIOCM_DTR}}));
}

// Output that a failed write left in the driver would hold up the close for
// as long as a serial driver waits (30 s); a close after a good write must
// not drop what is still on its way.
TEST_F(DriverCallsOnPty, OnlyACloseAfterAFailedWriteFlushesTheOutput) {
    recorded.Open();
    recorded.WriteString("D");
    recorded.Close();
    EXPECT_TRUE(driverRequests.empty());

    recorded.Open();
    ExpectAWriteNotTakenInTime(recorded);
    recorded.Close();
    EXPECT_EQ(driverRequests, (std::vector<DriverRequest>{{0, TCOFLUSH}}));

    driverRequests.clear();
    recorded.Open(); // a new session starts clean
    recorded.Close();
    EXPECT_TRUE(driverRequests.empty());
}

// ---- reading ----

TEST_F(PortOnPty, EveryByteValueFromTheBoxReadsUnchanged) {
    port.SetReadConstant(kArrivingMs);
    port.Open();
    pty.Send(AllByteValues());
    EXPECT_EQ(ReadChars(256), AllByteValues());
}

TEST_F(PortOnPty, ReadCharWaitsForALateByte) {
    port.SetReadConstant(kArrivingMs);
    port.Open();
    std::thread box([this] {
        std::this_thread::sleep_for(30ms);
        pty.Send("\x06");
    });
    std::uint8_t answer = 0;
    EXPECT_NO_THROW(answer = port.ReadChar());
    box.join();
    EXPECT_EQ(answer, 0x06);
}

TEST_F(PortOnPty, SilenceThrowsPortTimeoutAfterTheReadConstant) {
    port.Open();
    const auto start = SteadyClock::now();
    EXPECT_THROW((void)port.ReadChar(), PortTimeout);
    const auto waited = SteadyClock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kReadMs));
    EXPECT_LT(waited, 1s) << "waited for something else than the read constant";
}

TEST_F(PortOnPty, ReadConstantChangesAtOnceWhileOpen) {
    port.Open();
    port.SetReadConstant(60);
    const auto start = SteadyClock::now();
    EXPECT_THROW((void)port.ReadChar(), PortTimeout);
    EXPECT_GE(SteadyClock::now() - start, 60ms);
}

TEST_F(PortOnPty, InputCountCountsWithoutConsuming) {
    port.Open();
    EXPECT_EQ(port.InputCount(), 0U);
    pty.Send("ABC");
    ASSERT_EQ(WaitForInput(3), 3U);
    EXPECT_EQ(port.InputCount(), 3U);
    EXPECT_EQ(port.ReadChar(), 'A');
    EXPECT_EQ(port.InputCount(), 2U);
}

// What the box sent unasked goes, both what the port took in already and
// what the driver still holds; what comes after is read.
TEST_F(PortOnPty, DiscardInputDropsWhatArrivedBeforeIt) {
    port.SetReadConstant(kArrivingMs);
    port.Open();
    pty.Send("AB");
    ASSERT_EQ(WaitForInput(2), 2U); // taken in by the port
    pty.Send("CD");                 // left in the driver
    std::this_thread::sleep_for(20ms);
    port.DiscardInput();
    EXPECT_EQ(port.InputCount(), 0U);
    pty.Send("M");
    EXPECT_EQ(port.ReadChar(), 'M');
}

struct UntilCase {
    const char* name;
    std::string sent;
    std::size_t maxLength;
    std::string line;
    std::string left; // stays queued for the next read
};

void PrintTo(const UntilCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadUntil : public PortOnPty, public testing::WithParamInterface<UntilCase> {};

TEST_P(ReadUntil, ReturnsTheLineAndLeavesTheRestQueued) {
    const UntilCase& c = GetParam();
    port.Open();
    pty.Send(c.sent);
    ASSERT_EQ(WaitForInput(c.sent.size()), c.sent.size());
    EXPECT_EQ(port.ReadUntil('\r', c.maxLength), c.line);
    EXPECT_EQ(ReadChars(c.left.size()), c.left);
    EXPECT_EQ(port.InputCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadUntil,
    testing::Values(UntilCase{"LineThenAck", "ORBADec 15 202612:00:00V1.0    \r\x06", 64,
                              "ORBADec 15 202612:00:00V1.0    \r", "\x06"},
                    UntilCase{"StopsAtMaxLength", "ABCDEFG", 4, "ABCD", "EFG"},
                    UntilCase{"TerminatorAtMaxLength", "ABC\rD", 4, "ABC\r", "D"},
                    UntilCase{"TerminatorAlone", "\r", 64, "\r", ""},
                    UntilCase{"ZeroMaxLengthReadsNothing", "AB", 0, "", "AB"}),
    [](const testing::TestParamInfo<UntilCase>& info) { return std::string(info.param.name); });

TEST_F(PortOnPty, ReadUntilWithoutTerminatorThrowsPortTimeout) {
    port.Open();
    pty.Send("AB");
    EXPECT_THROW((void)port.ReadUntil('\r', 64), PortTimeout);
}

// ---- opening and closing ----

TEST_F(PortOnPty, OpenEmptiesWhatArrivedBeforeIt) {
    pty.Send("old");
    port.SetReadConstant(kArrivingMs);
    port.Open();
    EXPECT_EQ(port.InputCount(), 0U);
    pty.Send("M");
    EXPECT_EQ(port.ReadChar(), 'M');
}

TEST_F(PortOnPty, OpenEmptiesWhatThePreviousSessionLeft) {
    port.SetReadConstant(kArrivingMs);
    port.Open();
    pty.Send("old");
    ASSERT_EQ(WaitForInput(3), 3U);
    port.Close();
    port.Open();
    EXPECT_EQ(port.InputCount(), 0U);
    pty.Send("M");
    EXPECT_EQ(port.ReadChar(), 'M');
}

TEST_F(PortOnPty, OpenOnAnOpenPortKeepsTheInput) {
    port.Open();
    pty.Send("ABC");
    ASSERT_EQ(WaitForInput(3), 3U);
    port.Open();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.InputCount(), 3U);
}

TEST_F(PortOnPty, OpensAgainAfterClose) {
    port.Open();
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    port.Open();
    port.WriteChar('x');
    EXPECT_EQ(pty.Receive(1), "x");
}

// The device is left as it was found, for the next program that opens it.
TEST_F(PortOnPty, CloseGivesBackTheDevicesOwnSettings) {
    const termios before = pty.SlaveSettings();
    port.SetLine(Line(9600, 8, Parity::None, StopBits::One));
    port.Open();
    const termios open = pty.SlaveSettings();
    ASSERT_EQ(cfgetospeed(&open), speed_t{B9600});
    port.Close();
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(PortOnPty, CloseOnAClosedPortDoesNothing) {
    EXPECT_NO_THROW(port.Close());
    port.Open();
    port.Close();
    EXPECT_NO_THROW(port.Close());
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(PortOnPty, MissingDeviceThrowsPortError) {
    TermiosComPort missing("/dev/marbek-no-such-device");
    const std::string text = PortErrorOf([&missing] { missing.Open(); });
    EXPECT_NE(text.find("/dev/marbek-no-such-device"), std::string::npos) << text;
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(PortOnPty, FileThatIsNoSerialDeviceThrowsPortError) {
    test::TempDir dir;
    const std::string path = dir.File("not-a-port");
    test::WriteText(path, "text");
    TermiosComPort file(path);
    EXPECT_THROW(file.Open(), PortError);
    EXPECT_FALSE(file.IsOpen());
}

// The refused second port must not clear the exclusive mode that the first,
// still open, relies on.
TEST_F(PortOnPty, SecondOpenerIsRefusedUntilTheFirstCloses) {
    port.Open();
    TermiosComPort other(pty.SlavePath());
    EXPECT_THROW(other.Open(), PortError);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(pty.Exclusive());
    port.Close();
    EXPECT_NO_THROW(other.Open());
}

// The exclusive mode keeps other programs out while the port is open. It is
// the terminal's, not the descriptor's: left set, it outlives the close while
// the far side holds the terminal, and refuses every later open of a user
// who is not root ("Device or resource busy").
TEST_F(PortOnPty, ExclusiveWhileOpenClearedAtClose) {
    port.Open();
    EXPECT_TRUE(pty.Exclusive());
    port.Close();
    EXPECT_FALSE(pty.Exclusive());
}

TEST_F(PortOnPty, ExclusiveModeOutlivesNoDestroyedPort) {
    {
        TermiosComPort scoped(pty.SlavePath());
        scoped.Open();
        ASSERT_TRUE(pty.Exclusive());
    }
    EXPECT_FALSE(pty.Exclusive());
}

TEST_F(PortOnPty, DeviceNameIsTheOneItWasMadeFor) {
    EXPECT_EQ(port.DeviceName(), pty.SlavePath());
    port.Open();
    port.Close();
    EXPECT_EQ(port.DeviceName(), pty.SlavePath());
}

// A pseudo-terminal has no modem lines; the failure must not be silent, and
// the port stays usable.
TEST_F(PortOnPty, DtrOnAPseudoTerminalThrowsPortError) {
    port.Open();
    EXPECT_THROW(port.SetDTR(), PortError);
    EXPECT_THROW(port.ClearDTR(), PortError);
    port.WriteChar('D');
    EXPECT_EQ(pty.Receive(1), "D");
}

// ---- threads ----

// The window makes the port on its own thread and runs each dialogue on a
// worker; the command line runs them on its main thread. Both must work.
TEST_F(PortOnPty, SessionsOnAWorkerThreadAndTheMainThread) {
    port.SetReadConstant(kArrivingMs);
    std::uint8_t onWorker = 0;
    std::string failure;
    std::thread worker([&] {
        try {
            port.Open();
            port.WriteChar('W');
            onWorker = port.ReadChar();
            port.Close();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    EXPECT_EQ(pty.Receive(1), "W");
    pty.Send("\x06");
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(onWorker, 0x06);

    port.Open();
    port.WriteChar('M');
    EXPECT_EQ(pty.Receive(1), "M");
    port.Close();
}

// ---- failures of every operation ----

struct PortOp {
    const char* name;
    std::function<void(TermiosComPort&)> run;
};

void PrintTo(const PortOp& op, std::ostream* out) {
    *out << op.name;
}

std::string OpName(const testing::TestParamInfo<PortOp>& info) {
    return info.param.name;
}

const PortOp kReadChar{"ReadChar", [](TermiosComPort& p) { (void)p.ReadChar(); }};
const PortOp kReadUntil{"ReadUntil", [](TermiosComPort& p) { (void)p.ReadUntil('\r', 64); }};
const PortOp kInputCount{"InputCount", [](TermiosComPort& p) { (void)p.InputCount(); }};
const PortOp kWriteChar{"WriteChar", [](TermiosComPort& p) { p.WriteChar('D'); }};
const PortOp kWriteString{"WriteString", [](TermiosComPort& p) { p.WriteString("#00000000"); }};
const PortOp kSetDtr{"SetDTR", [](TermiosComPort& p) { p.SetDTR(); }};
const PortOp kClearDtr{"ClearDTR", [](TermiosComPort& p) { p.ClearDTR(); }};

class OnAClosedPort : public PortOnPty, public testing::WithParamInterface<PortOp> {};

TEST_P(OnAClosedPort, ThrowsPortError) {
    EXPECT_THROW(GetParam().run(port), PortError);
    port.Open();
    port.Close();
    EXPECT_THROW(GetParam().run(port), PortError);
}

INSTANTIATE_TEST_SUITE_P(Ops, OnAClosedPort,
                         testing::Values(kReadChar, kReadUntil, kInputCount, kWriteChar,
                                         kWriteString, kSetDtr, kClearDtr),
                         OpName);

// A pulled adapter must read as a failure of the port, not as a silent box:
// with a read wait this long, a port that took the hang-up for silence would
// throw PortTimeout.
class AfterTheDeviceVanished : public PortOnPty, public testing::WithParamInterface<PortOp> {};

TEST_P(AfterTheDeviceVanished, ThrowsPortErrorNotPortTimeout) {
    port.SetReadConstant(500);
    port.Open();
    pty.Hangup();
    const std::string text = PortErrorOf([this] { GetParam().run(port); });
    EXPECT_NE(text.find(pty.SlavePath()), std::string::npos) << text;
    EXPECT_NO_THROW(port.Close());
}

INSTANTIATE_TEST_SUITE_P(Ops, AfterTheDeviceVanished,
                         testing::Values(kReadChar, kReadUntil, kInputCount, kWriteChar,
                                         kWriteString),
                         OpName);

} // namespace
} // namespace marbek
