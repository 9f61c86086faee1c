#include "BoxLink.h"
#include "core/Crc16.h"
#include "core/Digits.h"
#include "link/DownloadImage.h"
#include "link/HalfSwitch.h"
#include "link/TestConnection.h"
#include "support/StatusPrint.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

using sim::BoxFault;
using sim::FaultKind;
using test::BoxLink;
using Strings = std::vector<std::string>;

// The heading and the four fields of the simulator's default firmware reply, which is cut by
// position: 4 characters for the name, 11 for the date, 8 for the time and 8 for the version. The
// blanks after V1.0 belong to the version field and must stay.
const Strings kFirmwareLines{"Emulator Firmware Information", "Emulator: ORBA", "Date: Dec 15 2026",
                             "Time: 12:00:00", "Version: V1.0    "};

Strings Concat(std::initializer_list<Strings> parts) {
    Strings all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// ---- connection test and reset ----

TEST(TestConnection, ShowsFirmwareAndStatus) {
    sim::BoxOptions options;
    options.status = "READY";
    BoxLink box(options);
    const DialogueResult result = TestConnection(box.link, box.Memo());
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(box.memo, Concat({kFirmwareLines, {"Status - READY", "Test ok, Interface ok!"}}));
    // The connection test asks for the firmware with 2 and leaves out the crystal; the download
    // asks with 1 and Q.
    EXPECT_EQ(box.box.Transcript(), "D2U");
    EXPECT_FALSE(box.port.IsOpen());
}

TEST(TestConnection, ShortFirmwareReply) {
    sim::BoxOptions options;
    // Ten characters and the CR make 11, so after the 4 of the name only 7 are left for the date.
    // The cut goes by position, which is why the CR lands in the date line and the time and
    // version come out blank instead of ending the dialogue.
    options.firmware = "ORBADec 15";
    options.status = "";
    BoxLink box(options);
    (void)TestConnection(box.link, box.Memo());
    EXPECT_EQ(box.memo,
              (Strings{"Emulator Firmware Information", "Emulator: ORBA", "Date: Dec 15\r",
                       "Time: ", "Version: ", "Status - ", "Test ok, Interface ok!"}));
}

// One way for the connection test to fail: how the box behaves, which interface is chosen (-1 for
// none) and the whole memo that must result.
struct TestFailureCase {
    const char* name;
    sim::BoxOptions options;
    int itemIndex;
    Strings memo;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const TestFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class TestConnectionFailures : public testing::TestWithParam<TestFailureCase> {};

// The port must end up closed whichever step failed, also when the device vanished and a primitive
// threw.
TEST_P(TestConnectionFailures, EndWithOneLineAndAClosedPort) {
    BoxLink box(GetParam().options);
    box.link.choice.itemIndex = GetParam().itemIndex;
    const DialogueResult result = TestConnection(box.link, box.Memo());
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(box.memo, GetParam().memo);
    EXPECT_FALSE(box.port.IsOpen());
}

// A fault picks its character by position, counted from 1, or, with position 0, by the character
// itself. {HangUp, 2} strikes at the 2 of D2U, while 'U' strikes at the status query.
// StatusBreaksOff shows that lines of earlier steps stay in the memo when a later one fails. The
// names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Steps, TestConnectionFailures,
    testing::Values(
        TestFailureCase{
            "NoInterface", {}, -1, {"Error COMPORT: [0x60200007] - Interface not available!."}},
        TestFailureCase{"Silent",
                        BoxLink::WithFault({FaultKind::Silent, 1}),
                        0,
                        {"Error COMPORT: [0x60200210] - Timeout while receive ACK/NACK."}},
        TestFailureCase{"NakD",
                        BoxLink::WithFault({FaultKind::Nak, 0, 'D'}),
                        0,
                        {"Error COMPORT: [0x60200211] - Receive NACK."}},
        TestFailureCase{
            "StatusBreaksOff", BoxLink::WithFault({FaultKind::NoCr, 0, 'U'}), 0,
            Concat({kFirmwareLines, {"Error COMPORT: [0x60200214] - Text not supported"}})},
        TestFailureCase{"HangUp",
                        BoxLink::WithFault({FaultKind::HangUp, 2}),
                        0,
                        {"Error COMPORT: device disconnected"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TestConnection, WithoutAPortObject) {
    BoxLink box;
    box.link.port = nullptr;
    (void)TestConnection(box.link, box.Memo());
    EXPECT_EQ(
        box.memo,
        Strings{"Error COMPORT: [0x60200200] - Class ClComport not available (NULL-Pointer)."});
}

TEST(ResetEmulator, PulsesDtrFor50ms) {
    BoxLink box;
    box.clock.Advance(1000);
    const DialogueResult result = ResetEmulator(box.link, box.Memo());
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(box.memo.empty());
    const auto& dtr = box.port.DtrLog();
    // Opening the port may log DTR changes of its own, so only the last two entries count: off,
    // then on again 50 ms later. This check has to stop the test, because size() - 2 would wrap
    // round on a shorter log.
    ASSERT_GE(dtr.size(), 2U);
    EXPECT_FALSE(dtr[dtr.size() - 2].active);
    EXPECT_TRUE(dtr.back().active);
    EXPECT_EQ(dtr.back().atMs - dtr[dtr.size() - 2].atMs, 50U);
    EXPECT_FALSE(box.port.IsOpen());
}

TEST(ResetEmulator, FailuresToOpenAndNoPort) {
    BoxLink box;
    box.link.choice.itemIndex = -1;
    (void)ResetEmulator(box.link, box.Memo());
    EXPECT_EQ(box.memo, Strings{"Error COMPORT: [0x60200007] - Interface not available!."});
    EXPECT_TRUE(box.port.DtrLog().empty());

    box.memo.clear();
    box.link.port = nullptr;
    // Without a port object the reset tells of it in the result only; the connection test writes a
    // line for the same state.
    EXPECT_EQ(ResetEmulator(box.link, box.Memo()).step, STATUS_NO_PORT);
    EXPECT_TRUE(box.memo.empty());
}

// ---- image download ----

struct Download : BoxLink {
    // Starts from a record the box accepts (image 1, type 6) over a buffer full of 0xFF, so a test
    // changes only what it is about. Start address and byte count come from Image or are set by
    // hand.
    explicit Download(sim::BoxOptions options = {})
        : BoxLink(std::move(options)), buffer(kImageSize, 0xFF) {
        record.ImageNo = 1;
        record.EpromType = 6;
    }

    // Puts bytes into the buffer at start and describes them in the record.
    void Image(const test::Bytes& bytes, std::uint32_t start = 0) {
        // The range is not checked here: start plus the number of bytes must not pass kImageSize,
        // or the copy writes beyond the buffer. A test that wants a span outside the buffer sets
        // the record directly.
        std::copy(bytes.begin(), bytes.end(), buffer.begin() + start);
        record.StartAddress = start;
        record.ByteCount = static_cast<std::uint32_t>(bytes.size());
    }

    DialogueResult Run() {
        // The log takes the file pointer as it is at this moment, so a test must set file before
        // it calls Run.
        const TransferLog log{Memo(), file};
        return DownloadImage(link, log, record, ConstImageSpan(buffer.data(), kImageSize), options,
                             [this](int percent) { progress.push_back(percent); });
    }

    // The memo from the line after the status line on.
    Strings AfterQueries() const { return Strings(memo.begin() + 7, memo.end()); }

    test::Bytes buffer;
    sMemory record;
    DownloadOptions options;
    std::vector<int> progress;
    // Not owned; with null the lines go to the memo only. A test that sets it keeps the LogFile
    // alive during Run and closes it before reading the file back.
    LogFile* file = nullptr;
};

TEST(DownloadImage, CompleteRunLineByLine) {
    sim::BoxOptions boxOptions;
    boxOptions.status = "IDLE";
    Download dl(boxOptions);
    dl.Image({0x12, 0x34, 0xAB});
    dl.options = {true, 50, true};
    const DialogueResult result = dl.Run();
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(
        dl.memo,
        Concat({kFirmwareLines,
                {"Crystal Type EMU: 24.000 MHz", "Status - IDLE", "ORBA-SRAM 0..64KB aktiv",
                 "EPROM Type 27512 aktiv", "Target RESET aktiv, Resettime: 50 ms",
                 "3 Load Bytes ok", "Verfiy Data start", "Verfiy Data ok",
                 "CRC16: " + test::HexWord(Crc16Of(test::Bytes{0x12, 0x34, 0xAB})) + " ok"}}));
    // After D, the characters 1, Q and U ask for firmware, crystal and status. Then # takes the
    // start address, M the image, E the EPROM type, R the reset time (50 is hex 0032) and S the
    // byte count. W opens the data, here one frame with the count 03 and three bytes. & carries
    // the CRC, V asks for the verify and J starts the emulation. A step that moves or drops out
    // fails here.
    EXPECT_EQ(dl.box.Transcript(), "D1QU#00000000M1E6R0032S00000003W031234AB&7AF7VJ00000000");
    EXPECT_TRUE(dl.box.EmulationRunning());
    EXPECT_EQ(dl.box.TargetResets(), std::vector<std::uint32_t>{50});
    EXPECT_FALSE(dl.port.IsOpen());
}

// frames is count divided by 128 and rounded up: 129 bytes need 2, 300 need 3, and 0 need none.
struct FrameCase {
    std::size_t count;
    std::uint32_t start;
    std::size_t frames;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.count << " bytes at " << c.start;
}

class DownloadFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(DownloadFrames, CarryTheLoadedBytes) {
    const FrameCase& c = GetParam();
    Download dl;
    const test::Bytes image =
        test::RandomBytes(static_cast<std::uint32_t>(c.count + c.start), c.count);
    dl.Image(image, c.start);
    ASSERT_TRUE(dl.Run().Succeeded()) << testing::PrintToString(dl.memo);
    const auto half = dl.box.Half(1);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), half.begin() + c.start));
    EXPECT_EQ(dl.memo[dl.memo.size() - 2], std::to_string(c.count) + " Load Bytes ok");
    // "80" opens every full frame; the last one carries the rest.
    const std::string& wire = dl.box.Transcript();
    // Walks through the data by the frame lengths. W is no hex digit and comes after the byte
    // count, so the first one found opens the data. With 300 bytes the frames begin with 80, 80
    // and 2C and take 258, 258 and 90 characters; the character after them must be '&'.
    const std::size_t data = wire.find('W') + 1;
    std::size_t at = data;
    for (std::size_t frame = 0; frame < c.frames; ++frame) {
        const std::size_t bytes = std::min<std::size_t>(c.count - frame * 128, 128);
        EXPECT_EQ(wire.substr(at, 2), test::HexByte(static_cast<std::uint8_t>(bytes)))
            << "frame " << frame;
        at += 2 + 2 * bytes;
    }
    EXPECT_EQ(wire[at], '&');
    // The box is told the image's start, and starts emulation there.
    EXPECT_EQ(wire.substr(wire.find('#'), 9), "#" + HexDigits(c.start, 8));
    EXPECT_TRUE(wire.ends_with("J" + HexDigits(c.start, 8))) << wire;
    // Progress is told once before the first frame and once after each frame. An image without
    // bytes therefore gets the single value 0 and does not reach 100.
    EXPECT_EQ(dl.progress.size(), c.frames + 1);
    EXPECT_EQ(dl.progress.front(), 0);
    EXPECT_EQ(dl.progress.back(), c.count == 0 ? 0 : 100);
}

// 129 leaves a single byte for its last frame, 65536 fills the whole buffer, and 16 bytes at
// 0xFFF0 end exactly on its last byte.
INSTANTIATE_TEST_SUITE_P(Counts, DownloadFrames,
                         testing::Values(FrameCase{0, 0, 0}, FrameCase{128, 0, 1},
                                         FrameCase{129, 0, 2}, FrameCase{256, 0, 2},
                                         FrameCase{65536, 0, 512}, FrameCase{300, 0x1234, 3},
                                         FrameCase{16, 0xFFF0, 1}));

TEST(DownloadImage, ZeroBytesSendsTheZeroCrc) {
    Download dl;
    dl.Image({});
    ASSERT_TRUE(dl.Run().Succeeded());
    // No frame goes out between W and &, but the rest of the sequence does, so an empty image
    // still starts the emulation.
    EXPECT_NE(dl.box.Transcript().find("S00000000W&0000J00000000"), std::string::npos);
    EXPECT_EQ(dl.memo.back(), "CRC16: 0000 ok");
}

struct TypeCase {
    std::uint32_t type;
    std::uint32_t count;
    Strings lines; // after the SRAM line, before the byte count line
};

void PrintTo(const TypeCase& c, std::ostream* out) {
    *out << "type " << c.type << ", " << c.count << " bytes";
}

class DownloadTypeLines : public testing::TestWithParam<TypeCase> {};

TEST_P(DownloadTypeLines, NameTheTypeAndWarn) {
    Download dl;
    dl.record.EpromType = GetParam().type;
    dl.Image(test::Bytes(GetParam().count, 0x55));
    ASSERT_TRUE(dl.Run().Succeeded());
    // Skips the five firmware lines, the crystal, the status and the SRAM line, 8 in all, and
    // drops the byte count and CRC lines at the end. This holds only while reset and verify are
    // off, as both would add lines.
    const Strings lines(dl.memo.begin() + 8, dl.memo.end() - 2);
    EXPECT_EQ(lines, GetParam().lines);
    EXPECT_NE(dl.box.Transcript().find("E" + std::to_string(GetParam().type) + "S"),
              std::string::npos);
}

// The warning cases lie one byte above what the EPROM holds: 2048 bytes fit a 2716 without a word,
// 2049 bring the warning. It is only a warning, the download still succeeds. Type 6 has no such
// case, because its 64 KB are the whole image buffer.
INSTANTIATE_TEST_SUITE_P(
    Types, DownloadTypeLines,
    testing::Values(
        TypeCase{1, 2048, {"EPROM Type 2716 aktiv"}},
        TypeCase{1,
                 2049,
                 {"EPROM Type 2716 aktiv", "Warning, The data is too big for the EPROM 2716 !"}},
        TypeCase{2,
                 4097,
                 {"EPROM Type 2732 aktiv", "Warning, The data is too big for the EPROM 2732 !"}},
        TypeCase{3,
                 8193,
                 {"EPROM Type 2764 aktiv", "Warning, The data is too big for the EPROM 2764 !"}},
        TypeCase{4,
                 16385,
                 {"EPROM Type 27128 aktiv", "Warning, The data is too big for the EPROM 27128 !"}},
        TypeCase{5,
                 32769,
                 {"EPROM Type 27256 aktiv", "Warning, The data is too big for the EPROM 27256 !"}},
        TypeCase{6, 65536, {"EPROM Type 27512 aktiv"}}));

TEST(DownloadImage, TypeCodeZeroSendsE0WithoutALine) {
    Download dl;
    dl.record.EpromType = 0;
    dl.Image({1});
    (void)dl.Run();
    EXPECT_EQ(dl.box.Transcript(), "D1QU#00000000M1E0"); // the box takes types 1 to 6 only
    // Code 0 brings no type line, so the error follows the SRAM line directly.
    EXPECT_EQ(dl.memo[7], "ORBA-SRAM 0..64KB aktiv");
    EXPECT_EQ(dl.memo[8], "Error COMPORT: [0x60200211] - Receive NACK.");
}

TEST(DownloadImage, The2764LineStaysOutOfTheLogFile) {
    test::TempDir dir;
    const std::string path = dir.File("log");
    Download dl;
    LogFile file("log", FilePtr(std::fopen(path.c_str(), "w")));
    dl.file = &file;
    dl.record.EpromType = 3;
    dl.Image(test::Bytes(8193, 0));
    (void)dl.Run();
    // Closing comes before reading, so that lines still buffered have reached the file.
    EXPECT_FALSE(file.Close().has_value());
    const Strings fileLines = test::Lines(test::ReadText(path));
    Strings expected = dl.memo;
    // Only the type line is left out of the file; the warning about the 8193 bytes stands in both.
    // Erasing needs a hit, since erasing end() is undefined, and type 3 makes sure the memo has
    // that line.
    expected.erase(std::find(expected.begin(), expected.end(), "EPROM Type 2764 aktiv"));
    EXPECT_EQ(fileLines, expected);
}

TEST(DownloadImage, ImageNumberZeroFailsAfterTheStartAddress) {
    Download dl;
    // The host itself refuses image 0: the start address has gone out, but no M follows it.
    dl.record.ImageNo = 0;
    dl.Image({1, 2});
    const DialogueResult result = dl.Run();
    EXPECT_EQ(result.step, STATUS_WRONG_MEMORY_AREA);
    EXPECT_EQ(dl.AfterQueries(),
              (Strings{"Error COMPORT: [0x60200008] - Wrong_memory_area.", "CRC16: 0000 ok"}));
    EXPECT_EQ(dl.box.Transcript(), "D1QU#00000000");
}

TEST(DownloadImage, VerifyNakAbortsBeforeTheStart) {
    Download dl(BoxLink::WithFault({FaultKind::Nak, 0, 'V'}));
    dl.Image({7});
    dl.options.verify = true;
    const DialogueResult result = dl.Run();
    EXPECT_EQ(result.step, STATUS_NAK);
    // The data was loaded before the verify, so the byte count and the CRC still read ok. What the
    // NAK to V prevents is J, the start of the emulation.
    EXPECT_EQ(Strings(dl.memo.end() - 5, dl.memo.end()),
              (Strings{"1 Load Bytes ok", "Verfiy Data start",
                       "Error COMPORT: [0x60200211] - Receive NACK.",
                       "Verfiy Data Error, abort Simulation !", "CRC16: C241 ok"}));
    EXPECT_EQ(dl.box.Transcript().find('J'), std::string::npos);
}

TEST(DownloadImage, SpanOutsideTheBufferIsRefusedBeforeThePortOpens) {
    Download dl;
    // 0xFFF0 plus 0x11 is 0x10001, one past the end of the 64 KB buffer. One byte less is a valid
    // case of DownloadFrames.
    dl.record.StartAddress = 0xFFF0;
    dl.record.ByteCount = 0x11;
    const DialogueResult result = dl.Run();
    EXPECT_EQ(result.step, STATUS_WRONG_MEMORY_AREA);
    EXPECT_EQ(dl.memo,
              (Strings{"Error COMPORT: [0x60200008] - Wrong_memory_area.", "CRC16: 0000 ok"}));
    EXPECT_EQ(dl.box.Transcript(), "");
}

TEST(DownloadImage, ResetTimeThatIsNotANumberEndsTheRun) {
    Download dl;
    dl.Image({1});
    // The reset time is looked at only when its turn comes. By then the queries, address, image
    // and type have been sent, and the transcript ends where R would follow.
    dl.options = {true, UnreadResetTime{""}, false};
    EXPECT_FALSE(dl.Run().Succeeded());
    EXPECT_EQ(Strings(dl.memo.end() - 2, dl.memo.end()),
              (Strings{"'' ist kein gültiger Integerwert", "CRC16: 0000 ok"}));
    EXPECT_EQ(dl.box.Transcript(), "D1QU#00000000M1E6");
}

TEST(DownloadImage, ResetTimePastFourDigitsNeverLeavesTheHost) {
    Download dl;
    dl.Image({1});
    // 0x1000D needs five hex digits where R has four. Cut to four it would be 000D, a valid reset
    // of 13 ms, so the command is refused whole and not even its letter is sent.
    dl.options = {true, 0x1000D, false};
    const DialogueResult result = dl.Run();
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.step, STATUS_BAD_PARAMETER);
    EXPECT_EQ(dl.box.Transcript(), "D1QU#00000000M1E6");
    EXPECT_EQ(FailureText(result),
              "command 'R' has a value that does not fit the command; nothing of it was sent");
}

// A box that answers every ACK twice: the spare ACK waits for the host's
// next character and, if read, passes for its answer.
TEST(DownloadImage, StaleAnswersAreDroppedBeforeEachCharacterAndFrame) {
    sim::BoxOptions doubled;
    doubled.doubleAck = true;
    Download good(doubled);
    good.Image(test::Bytes(300, 0x5A), 0x100);
    EXPECT_TRUE(good.Run().Succeeded());
    EXPECT_TRUE(good.box.EmulationRunning());

    // Here the start is refused. If the spare ACK of the character before J were still in the
    // input, it would be read as the answer to J and the run would pass as a success.
    doubled.faults = {BoxFault{FaultKind::Nak, 0, 'J'}};
    Download refused(doubled);
    refused.Image(test::Bytes(300, 0x5A), 0x100);
    const DialogueResult result = refused.Run();
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.step, STATUS_NAK);
    EXPECT_EQ(FailureText(result), "command 'J' was not acknowledged (NAK)");
}

TEST(DownloadImage, FailureTextNamesTheFrame) {
    // The first frame begins after 27 characters (D1QU#00000000M1E6S0000012CW) and takes 258, so
    // the second covers characters 286 to 543. The sum is 307, which lies inside it. The text
    // counts frames from 1.
    Download dl(BoxLink::WithFault({FaultKind::Nak, 13 + 9 + 9 + 2 + 2 + 9 + 1 + 258 + 4}));
    dl.Image(test::Bytes(300, 0x11));
    EXPECT_EQ(FailureText(dl.Run()), "frame 2 was not acknowledged (NAK)");
}

TEST(DownloadImage, StopRequestEndsTheRunAfterTheFrameThatIsRunning) {
    Download dl;
    dl.Image(test::Bytes(1000, 0x33));
    bool stop = false;
    dl.link.stopRequested = [&stop] { return stop; };
    const TransferLog log{dl.Memo(), nullptr};
    // The progress callback sets the flag that stopRequested reads, so the stop is asked for
    // between two frames. After the first, 12.8 % is below the limit; after the second, 25.6 % is
    // past it.
    const DialogueResult result =
        DownloadImage(dl.link, log, dl.record, ConstImageSpan(dl.buffer.data(), kImageSize),
                      dl.options, [&stop](int percent) { stop = percent >= 25; });
    EXPECT_FALSE(result.Succeeded());
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(FailureText(result), "cancelled");
    // Two frames went out (25.6 %), then "00", the frame the box refuses,
    // which ends its write; no third, no CRC, no start.
    const std::string wire = dl.box.Transcript();
    EXPECT_EQ(wire.size(), std::string("D1QU#00000000M1E6S000003E8W").size() + 2 * 258 + 2);
    EXPECT_EQ(wire.substr(wire.size() - 2), "00");
    EXPECT_TRUE(dl.box.InCommandMode());
    EXPECT_EQ(Strings(dl.memo.end() - 3, dl.memo.end()),
              (Strings{"Transfer cancelled", "256 Load Bytes ok",
                       "CRC16: " + test::HexWord(Crc16Of(test::Bytes(256, 0x33))) + " ok"}));
    EXPECT_FALSE(dl.port.IsOpen());
}

TEST(Dialogues, StopRequestedBeforehandSendsNothingAfterTheOpen) {
    BoxLink box;
    box.link.stopRequested = [] { return true; };
    const DialogueResult test = TestConnection(box.link, box.Memo());
    EXPECT_TRUE(test.cancelled);
    EXPECT_EQ(box.memo, Strings{"Transfer cancelled"});
    EXPECT_EQ(box.box.Transcript(), "");
    sMemory record;
    record.SwitchHalf = 2;
    box.memo.clear();
    EXPECT_TRUE(RunHalfSwitch(box.link, TransferLog{box.Memo(), nullptr}, record).cancelled);
    // The half switch writes its closing line also when it was cancelled or refused, so " Switch
    // ok" is no sign of success; only the result tells.
    EXPECT_EQ(box.memo, (Strings{"Transfer cancelled", " Switch ok"}));
    EXPECT_EQ(box.box.Transcript(), "");
    EXPECT_FALSE(box.port.IsOpen());
}

TEST(DownloadImage, FailedFrameCountsItsBytes) {
    // The 131st byte is inside the second frame: that frame's answer is a NAK.
    Download dl(BoxLink::WithFault({FaultKind::Nak, 13 + 9 + 9 + 2 + 2 + 9 + 1 + 258 + 4}));
    dl.Image(test::Bytes(300, 0x11));
    EXPECT_EQ(dl.Run().step, STATUS_NAK);
    // The refused frame is counted with the one before it: twice 128 gives 256, and the CRC covers
    // the same 256 bytes. The last 44 bytes are not sent.
    EXPECT_EQ(Strings(dl.memo.end() - 3, dl.memo.end()),
              (Strings{"256 Load Bytes ok", "Error COMPORT: [0x60200211] - Receive NACK.",
                       "CRC16: " + test::HexWord(Crc16Of(test::Bytes(256, 0x11))) + " ok"}));
    EXPECT_EQ(dl.box.Transcript().find('&'), std::string::npos);
}

TEST(DownloadImage, DeviceVanishingMidwayEndsWithOneLineAndAClosedPort) {
    // Character 1000 falls into the fourth frame, which covers characters 802 to 1059, so the
    // device is lost in the middle of the data.
    Download dl(BoxLink::WithFault({FaultKind::HangUp, 1000}));
    dl.Image(test::Bytes(4096, 0x22));
    const DialogueResult result = dl.Run();
    EXPECT_FALSE(result.Succeeded());
    // After a vanished device the error is the last line; no CRC line follows as it does after a
    // NAK.
    EXPECT_EQ(dl.memo.back(), "Error COMPORT: device disconnected");
    // Closing fails too when the device is gone. That is kept in close, apart from the failed
    // step, and the port counts as closed all the same.
    EXPECT_EQ(result.close, STATUS_CLOSE_FAILED);
    EXPECT_FALSE(dl.port.IsOpen());
}

// ---- memory half switch ----

struct SwitchCase {
    const char* name;
    std::uint32_t half;
    // Only 1 asks for the target reset; 2 is treated like 0.
    std::uint32_t reset;
    // Signed, so that a negative time can be handed in and must be refused.
    std::int32_t resetMs;
    sim::BoxOptions options;
    std::string wire;
    Strings lines;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << c.name;
}

class HalfSwitch : public testing::TestWithParam<SwitchCase> {};

TEST_P(HalfSwitch, LinesAndWire) {
    const SwitchCase& c = GetParam();
    BoxLink box(c.options);
    sMemory record;
    record.SwitchHalf = c.half;
    record.MirReset = c.reset;
    record.MirResetTime = c.resetMs;
    (void)RunHalfSwitch(box.link, TransferLog{box.Memo(), nullptr}, record);
    EXPECT_EQ(box.box.Transcript(), c.wire);
    EXPECT_EQ(box.memo, c.lines);
    EXPECT_FALSE(box.port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HalfSwitch,
    testing::Values(
        SwitchCase{"Half1", 1, 0, 50, {}, "I1", {"EMU-SRAM 0..64KB aktiv", " Switch ok"}},
        SwitchCase{
            "Half2Reset100",
            2,
            1,
            100,
            {},
            "I2R0064",
            {"EMU-SRAM 64KB..128KB aktiv", "Target RESET aktiv, Resettime: 100 ms", " Switch ok"}},
        SwitchCase{"Nothing", 0, 0, 50, {}, "", {" Switch ok"}},
        SwitchCase{
            "ResetOnlyWhenOne", 1, 2, 50, {}, "I1", {"EMU-SRAM 0..64KB aktiv", " Switch ok"}},
        // A value with more digits than the command has never reaches the box.
        SwitchCase{"NegativeResetTime",
                   1,
                   1,
                   -1,
                   {},
                   "I1",
                   {"EMU-SRAM 0..64KB aktiv",
                    "Error COMPORT: [0x60200220] - Parameter does not fit the command.",
                    " Switch ok"}},
        SwitchCase{"ResetTimePast4Digits",
                   1,
                   1,
                   0x1000D,
                   {},
                   "I1",
                   {"EMU-SRAM 0..64KB aktiv",
                    "Error COMPORT: [0x60200220] - Parameter does not fit the command.",
                    " Switch ok"}},
        SwitchCase{
            "HalfPastOneDigit",
            17,
            0,
            50,
            {},
            "",
            {"Error COMPORT: [0x60200220] - Parameter does not fit the command.", " Switch ok"}},
        SwitchCase{"NakOnI",
                   1,
                   1,
                   50,
                   BoxLink::WithFault({FaultKind::Nak, 2}),
                   "I1",
                   {"Error COMPORT: [0x60200211] - Receive NACK.", " Switch ok"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HalfSwitch, SwitchesTheBoxAndRecordsTheReset) {
    BoxLink box;
    sMemory record;
    record.SwitchHalf = 2;
    record.MirReset = 1;
    record.MirResetTime = 75;
    EXPECT_TRUE(RunHalfSwitch(box.link, TransferLog{box.Memo(), nullptr}, record).Succeeded());
    // Looks at the state of the box instead of the wire: the second half is active, and the 004B
    // that was sent has become 75 ms again.
    EXPECT_EQ(box.box.ActiveHalf(), 2);
    EXPECT_EQ(box.box.TargetResets(), std::vector<std::uint32_t>{75});
}

} // namespace
} // namespace marbek
