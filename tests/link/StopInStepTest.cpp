// A dialogue stopped at any point, or a download whose frame the box does not
// acknowledge, leaves the box ready for the next one: the connection test
// right after it works the first time, and so does a whole download, whose
// bytes then land in the box.
#include "BoxLink.h"
#include "core/Crc16.h"
#include "link/DownloadImage.h"
#include "link/HalfSwitch.h"
#include "link/TestConnection.h"
#include "support/TestFiles.h"

#include <cctype>
#include <gtest/gtest.h>

namespace marbek {
namespace {

using test::BoxLink;

// A download of 300 bytes with reset and verify: the characters before the
// frames, then three frames (128, 128 and 44 bytes), then & (5), V and J (9).
constexpr std::size_t kHead = std::string_view("D1QU#00000000M1E6R0032S0000012CW").size();
constexpr std::size_t kFullFrame = 2 + 2 * 128;
constexpr std::size_t kLastFrame = 2 + 2 * 44;
constexpr std::size_t kFrames = 2 * kFullFrame + kLastFrame;

struct StopCase {
    std::string name;
    std::size_t afterBytes; // the stop is asked for once the box received this many bytes
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name << " (" << c.afterBytes << " bytes)";
}

// A stop at every character before the frames, inside the first, a middle
// and the last frame, and at every character after them.
std::vector<StopCase> DownloadStops() {
    std::vector<StopCase> cases;
    const std::string head = "D1QU#00000000M1E6R0032S0000012CW";
    for (std::size_t i = 0; i < head.size(); ++i) {
        const bool alnum = std::isalnum(static_cast<unsigned char>(head[i])) != 0;
        cases.push_back(
            {"Char" + std::to_string(i + 1) + (alnum ? "_" + std::string(1, head[i]) : ""), i + 1});
    }
    cases.push_back({"FirstFrame", kHead + 100});
    cases.push_back({"MiddleFrame", kHead + kFullFrame + 1});
    cases.push_back({"LastFrame", kHead + 2 * kFullFrame + kLastFrame / 2});
    const std::string tail = "&XXXXVJ00000000";
    for (std::size_t i = 0; i < tail.size(); ++i) {
        cases.push_back({"Tail" + std::to_string(i + 1), kHead + kFrames + i + 1});
    }
    return cases;
}

// The box and an image, and the dialogues run on them one after the other.
struct Session : BoxLink {
    explicit Session(sim::BoxOptions box = {}) : BoxLink(std::move(box)), buffer(kImageSize, 0xFF) {
        record.ImageNo = 1;
        record.EpromType = 6;
        options = {true, 50, true};
    }

    void Image(const test::Bytes& bytes) {
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        record.ByteCount = static_cast<std::uint32_t>(bytes.size());
    }

    DialogueResult Download() {
        return DownloadImage(link, TransferLog{Memo(), nullptr}, record,
                             ConstImageSpan(buffer.data(), kImageSize), options, {});
    }

    // Stops the dialogues from the moment the box has received n bytes.
    void StopAfter(std::size_t n) {
        const std::uint64_t at = box.ReceivedCount() + n;
        link.stopRequested = [this, at] { return box.ReceivedCount() >= at; };
    }

    test::Bytes buffer;
    sMemory record;
    DownloadOptions options;
};

// What must hold after a stopped dialogue: the test works at once, and so
// does a whole download of another image, which the box then holds.
void ExpectBoxInStep(Session& s) {
    s.link.stopRequested = {};
    s.memo.clear();
    const DialogueResult test = TestConnection(s.link, s.Memo());
    EXPECT_TRUE(test.Succeeded()) << FailureText(test) << testing::PrintToString(s.memo);
    EXPECT_EQ(s.memo.back(), "Test ok, Interface ok!");

    const test::Bytes next = test::RandomBytes(99, 1000);
    s.Image(next);
    s.memo.clear();
    const DialogueResult sent = s.Download();
    ASSERT_TRUE(sent.Succeeded()) << FailureText(sent) << testing::PrintToString(s.memo);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), s.box.Half(1).begin()));
    EXPECT_TRUE(s.box.EmulationRunning());
}

class StoppedDownload : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedDownload, LeavesTheBoxInStep) {
    Session s;
    s.Image(test::RandomBytes(1, 300));
    s.StopAfter(GetParam().afterBytes);
    const DialogueResult stopped = s.Download();
    EXPECT_TRUE(stopped.cancelled) << testing::PrintToString(s.memo);
    // Until its start command went out, a stopped download never starts the
    // box on what it got so far.
    if (GetParam().afterBytes < kHead + kFrames + std::string_view("&XXXXVJ").size()) {
        EXPECT_FALSE(s.box.EmulationRunning());
    }
    EXPECT_TRUE(s.box.InCommandMode());
    EXPECT_FALSE(s.port.IsOpen());
    ExpectBoxInStep(s);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, StoppedDownload, testing::ValuesIn(DownloadStops()),
                         [](const auto& info) { return info.param.name; });

// The stop that comes with the last frame's answer: the write is complete,
// nothing is added to it.
TEST(StoppedDownload, AfterTheLastFrameAddsNothingToTheWrite) {
    Session s;
    s.Image(test::RandomBytes(2, 300));
    s.StopAfter(kHead + kFrames);
    EXPECT_TRUE(s.Download().cancelled);
    EXPECT_EQ(s.box.Transcript().size(), kHead + kFrames);
}

// Inside the write, the stop closes it with a frame the box refuses at once
// (a count of 00), so the next characters are commands again.
TEST(StoppedDownload, InsideTheWriteClosesItWithARefusedFrame) {
    Session s;
    s.Image(test::RandomBytes(3, 300));
    s.StopAfter(kHead + 1);
    EXPECT_TRUE(s.Download().cancelled);
    const std::string& wire = s.box.Transcript();
    EXPECT_EQ(wire.size(), kHead + kFullFrame + 2);
    EXPECT_EQ(wire.substr(wire.size() - 2), "00");
    EXPECT_EQ(s.memo.back(), "CRC16: " + test::HexWord(Crc16Of(test::RandomBytes(3, 128))) + " ok");
}

// A frame the box does not acknowledge: a NAK, an answer that comes too late
// (no answer in time) or a stray byte, in the first, a middle and the last
// frame. The box's faults act on the wire only, so a NAK or a late answer
// leaves it inside the write (but after the last frame): the download closes
// it with the frame of count 00, a digit at a time. Its last digits are what
// the box got after the failed frame.
struct FrameFaultCase {
    std::string name;
    sim::FaultKind kind;
    std::size_t atByte;     // a byte of the frame that fails
    std::string frame;      // "frame N"
    std::string afterFrame; // what the box receives after the failed frame
};

void PrintTo(const FrameFaultCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<FrameFaultCase> FrameFaults() {
    const std::size_t first = kHead + 100;
    const std::size_t middle = kHead + kFullFrame + 1;
    const std::size_t last = kHead + 2 * kFullFrame + kLastFrame / 2;
    using sim::FaultKind;
    return {
        {"NakInTheFirstFrame", FaultKind::Nak, first, "frame 1", "00"},
        {"NakInAMiddleFrame", FaultKind::Nak, middle, "frame 2", "00"},
        // After the last frame the box takes commands: the first 0 is NAKed.
        {"NakInTheLastFrame", FaultKind::Nak, last, "frame 3", "0"},
        {"LateAnswerInTheFirstFrame", FaultKind::Delay, first, "frame 1", "00"},
        {"LateAnswerInAMiddleFrame", FaultKind::Delay, middle, "frame 2", "00"},
        // The late ACK answers the first 0, the second gets its NAK.
        {"LateAnswerInTheLastFrame", FaultKind::Delay, last, "frame 3", "00"},
        {"StrayInAMiddleFrame", FaultKind::Stray, middle, "frame 2", "00"},
    };
}

class UnacknowledgedFrame : public testing::TestWithParam<FrameFaultCase> {};

TEST_P(UnacknowledgedFrame, ClosesTheWriteAndLeavesTheBoxInStep) {
    const FrameFaultCase& c = GetParam();
    sim::BoxFault fault{c.kind, c.atByte};
    fault.delayMs = 2000; // past the 1.5 s an answer is waited for
    Session s(BoxLink::WithFault(fault));
    s.Image(test::RandomBytes(4, 300));
    const DialogueResult failed = s.Download();
    EXPECT_FALSE(failed.Succeeded());
    EXPECT_FALSE(failed.cancelled);
    EXPECT_EQ(failed.failedStep, c.frame);
    EXPECT_FALSE(s.box.EmulationRunning());
    EXPECT_TRUE(s.box.InCommandMode());
    const std::size_t frameEnd = c.atByte < kHead + kFullFrame       ? kHead + kFullFrame
                                 : c.atByte < kHead + 2 * kFullFrame ? kHead + 2 * kFullFrame
                                                                     : kHead + kFrames;
    EXPECT_EQ(s.box.Transcript().substr(frameEnd), c.afterFrame);
    ExpectBoxInStep(s);
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, UnacknowledgedFrame, testing::ValuesIn(FrameFaults()),
                         [](const auto& info) { return info.param.name; });

// A stop that comes while a frame is refused adds nothing to the close of the
// refused frame: no frame of count 00 of its own after it, and the download
// ends as failed (the reason the user must see), not as stopped.
TEST(UnacknowledgedFrameStopped, SendsNoSecondClose) {
    constexpr std::size_t kMiddle = kHead + kFullFrame + 1;
    const auto run = [](bool stop) {
        Session s(BoxLink::WithFault({sim::FaultKind::Nak, kMiddle}));
        s.Image(test::RandomBytes(5, 300));
        if (stop) {
            s.StopAfter(kMiddle);
        }
        const DialogueResult failed = s.Download();
        EXPECT_EQ(failed.failedStep, "frame 2");
        EXPECT_FALSE(failed.cancelled);
        return s.box.Transcript();
    };
    const std::string stopped = run(true);
    EXPECT_EQ(stopped, run(false));
    EXPECT_EQ(stopped.substr(kHead + 2 * kFullFrame), "00");
}

// The half switch and the connection test, stopped at each character.
TEST(StoppedDialogues, SwitchAndTestAtEveryCharacter) {
    for (std::size_t n = 1; n <= std::string_view("I2R0032").size(); ++n) {
        SCOPED_TRACE("switch stopped after " + std::to_string(n));
        Session s;
        sMemory record;
        record.SwitchHalf = 2;
        record.MirReset = 1;
        record.MirResetTime = 50;
        s.StopAfter(n);
        (void)RunHalfSwitch(s.link, TransferLog{s.Memo(), nullptr}, record);
        ExpectBoxInStep(s);
    }
    for (std::size_t n = 1; n <= std::string_view("D2U").size(); ++n) {
        SCOPED_TRACE("test stopped after " + std::to_string(n));
        Session s;
        s.StopAfter(n);
        (void)TestConnection(s.link, s.Memo());
        ExpectBoxInStep(s);
    }
}

} // namespace
} // namespace marbek
