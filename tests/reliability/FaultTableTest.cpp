// Every step of the download and of the half switch against each fault the
// simulated box can inject, through the send command (log file on), on a
// driven clock: a silent box costs no real time. For each case: the status
// line the step's failure is named by, the lines that close the run, the
// port closed, the result a failure, and the log file complete and closed.
#include "app/Send.h"
#include "core/Crc16.h"
#include "link/BoxLink.h"
#include "link/Status.h"
#include "support/StatusPrint.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;
using sim::BoxFault;
using sim::FaultKind;
using Strings = std::vector<std::string>;

// How a step waits for the box.
enum class StepKind {
    Ack,   // one ACK or NAK within the ACK timeout
    Frame, // a data frame: as Ack, after the frame went out
    Query, // a reply line ending in CR
    Poll,  // the verify: polled for about six seconds
};

struct Step {
    const char* name;
    StepKind kind;
    char command;         // trigger by command letter, or
    std::uint64_t atByte; // by position (bytes counted from 1)
    std::size_t framed;   // download: image bytes framed when the step fails
    std::size_t wire;     // bytes the box has received when the step fails
};

enum class Fault { Nak, Silent, Garbled, HangUp }; // Garbled: a stray byte, or a reply without CR

struct FaultCase {
    Step step;
    Fault fault;
    bool download;
};

const char* FaultName(Fault f) {
    switch (f) {
    case Fault::Nak:
        return "Nak";
    case Fault::Silent:
        return "Silent";
    case Fault::Garbled:
        return "Garbled";
    case Fault::HangUp:
        return "HangUp";
    }
    return "";
}

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << (c.download ? "download " : "switch ") << c.step.name << " " << FaultName(c.fault);
}

BoxFault ToBoxFault(const Step& step, Fault fault) {
    FaultKind kind = FaultKind::Nak;
    switch (fault) {
    case Fault::Nak:
        kind = FaultKind::Nak;
        break;
    case Fault::Silent:
        kind = FaultKind::Silent;
        break;
    case Fault::Garbled:
        kind = step.kind == StepKind::Query ? FaultKind::NoCr : FaultKind::Stray;
        break;
    case Fault::HangUp:
        kind = FaultKind::HangUp;
        break;
    }
    BoxFault boxFault{kind, step.atByte, step.command};
    return boxFault;
}

// The line that names the failure.
std::string StatusLineFor(StepKind kind, Fault fault) {
    if (fault == Fault::HangUp) {
        return "Error COMPORT: device disconnected"; // the in-memory port's own text
    }
    if (kind == StepKind::Query) {
        return ResultLine(STATUS_REPLY_FAILED);
    }
    switch (fault) {
    case Fault::Nak:
        return ResultLine(STATUS_NAK);
    case Fault::Silent:
        return ResultLine(STATUS_ACK_TIMEOUT);
    default:
        return ResultLine(STATUS_NOT_ACK);
    }
}

// The download: 300 bytes at 0x0100 into image 1 as a 27512, target reset
// of 50 ms and verify ticked. On the wire: D 1 Q U #00000100 M1 E6 R0032
// S0000012C W, three frames (bytes 33-290, 291-548, 549-638), &XXXX, V,
// J00000100.
constexpr std::uint32_t kStart = 0x0100;
constexpr std::size_t kSize = 300;
const std::vector<Step> kDownloadSteps{
    {"D", StepKind::Ack, 'D', 0, 0, 1},
    {"Firmware", StepKind::Query, '1', 0, 0, 2},
    {"Crystal", StepKind::Query, 'Q', 0, 0, 3},
    {"Status", StepKind::Query, 'U', 0, 0, 4},
    {"Start", StepKind::Ack, '#', 0, 0, 5},
    {"StartLastDigit", StepKind::Ack, 0, 13, 0, 13},
    {"Image", StepKind::Ack, 'M', 0, 0, 14},
    {"EpromType", StepKind::Ack, 'E', 0, 0, 16},
    {"Reset", StepKind::Ack, 'R', 0, 0, 18},
    {"Size", StepKind::Ack, 'S', 0, 0, 23},
    {"Write", StepKind::Ack, 'W', 0, 0, 32},
    {"SecondFrame", StepKind::Frame, 0, 291, 256, 548},
    {"Crc", StepKind::Ack, '&', 0, kSize, 639},
    {"CrcLastDigit", StepKind::Ack, 0, 643, kSize, 643},
    {"Verify", StepKind::Poll, 'V', 0, kSize, 644},
    {"Go", StepKind::Ack, 'J', 0, kSize, 645},
};

// The switch to half 1 with a target reset of 100 ms: I1 R0064.
const std::vector<Step> kSwitchSteps{
    {"Half", StepKind::Ack, 'I', 0, 0, 1},
    {"HalfDigit", StepKind::Ack, 0, 2, 0, 2},
    {"Reset", StepKind::Ack, 'R', 0, 0, 3},
    {"ResetLastDigit", StepKind::Ack, 0, 7, 0, 7},
};

std::vector<FaultCase> AllCases() {
    std::vector<FaultCase> cases;
    for (const bool download : {true, false}) {
        for (const Step& step : download ? kDownloadSteps : kSwitchSteps) {
            for (const Fault fault : {Fault::Nak, Fault::Silent, Fault::Garbled, Fault::HangUp}) {
                cases.push_back({step, fault, download});
            }
        }
    }
    return cases;
}

// The open file descriptors of this process that name path.
int DescriptorsOn(const fs::path& path) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == path) {
            ++count;
        }
    }
    return count;
}

class StepFaults : public testing::TestWithParam<FaultCase> {
  protected:
    StepFaults()
        : previous_(fs::current_path()),
          box(test::BoxLink::WithFault(ToBoxFault(GetParam().step, GetParam().fault))) {
        fs::current_path(dir.Path());
        sMemory& mem = images.Mem(1);
        mem.FileName = "/roms/fault.bin";
        mem.ImageNo = 1;
        mem.EpromType = 6;
        mem.StartAddress = kStart;
        mem.ByteCount = kSize;
        mem.MirReset = 1;
        mem.MirResetTime = 100;
        const test::Bytes bytes = test::RandomBytes(5, kSize);
        std::copy(bytes.begin(), bytes.end(), images.Buffer(1).begin() + kStart);
        controls.download = {true, 50, true};
        controls.logging = true;
    }
    ~StepFaults() override { fs::current_path(previous_); }

    std::uint16_t CrcOfFirst(std::size_t n) {
        return Crc16Of(std::span<const std::uint8_t>(images.Buffer(1)).subspan(kStart, n));
    }

    fs::path previous_;
    test::TempDir dir;
    test::BoxLink box;
    ImageSet images;
    SendControls controls;
};

TEST_P(StepFaults, EndWithTheStatusLineAndAClosedPortAndLog) {
    const FaultCase& c = GetParam();
    const bool hangUp = c.fault == Fault::HangUp;
    const auto result = RunSend(c.download ? ENTRY_IMAGE1 : ENTRY_SWITCH1, images, controls,
                                box.link, box.Memo(), {}, [] { return std::string("NOW"); });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->Succeeded());
    EXPECT_FALSE(result->completed);
    EXPECT_EQ(result->close, hangUp ? STATUS_CLOSE_FAILED : STATUS_OK);
    EXPECT_FALSE(box.port.IsOpen());
    // The fault hit the step it was meant for, and nothing was sent after it
    // (a hang-up inside a frame cuts the frame short) but, after a frame that
    // was not acknowledged, the frame of count 00 that closes the box's
    // write, a digit at a time (the box is inside the write: its faults act
    // on the wire only).
    const bool frame = c.step.kind == StepKind::Frame;
    const std::size_t wire = hangUp && frame ? c.step.atByte : c.step.wire;
    const std::string closeDigits = frame && !hangUp ? "00" : "";
    EXPECT_EQ(box.box.Transcript().size(), wire + closeDigits.size()) << box.box.Transcript();
    EXPECT_EQ(box.box.Transcript().substr(std::min(wire, box.box.Transcript().size())),
              closeDigits);

    // The status line, what must come right before it, and every line after it.
    const std::string statusLine = StatusLineFor(c.step.kind, c.fault);
    const auto at = std::find(box.memo.begin(), box.memo.end(), statusLine);
    ASSERT_NE(at, box.memo.end()) << statusLine << "\n" << testing::PrintToString(box.memo);
    EXPECT_EQ(std::count(box.memo.begin(), box.memo.end(), statusLine), 1);
    Strings closing;
    if (c.download) {
        if (c.step.kind == StepKind::Poll) {
            EXPECT_EQ(*(at - 1), "Verfiy Data start");
            if (!hangUp) {
                closing.push_back("Verfiy Data Error, abort Simulation !");
            }
        }
        if (c.step.kind == StepKind::Frame && !hangUp) {
            EXPECT_EQ(*(at - 1), "256 Load Bytes ok");
        }
        if (!hangUp) {
            closing.push_back("CRC16: " + test::HexWord(CrcOfFirst(c.step.framed)) + " ok");
        }
        closing.push_back("ORBA Download Time: " + std::to_string(box.clock.TickMs()) + "ms");
        closing.push_back("End Data transfer");
        EXPECT_FALSE(box.box.EmulationRunning() && c.step.command != 'J')
            << "a failed download started the target";
    } else if (!hangUp) {
        closing.push_back(" Switch ok");
    }
    EXPECT_EQ(Strings(at + 1, box.memo.end()), closing);

    // Every line went to the log file too, and the file is closed.
    const std::string logName = c.download ? "EpromOrbaMem1.log" : "EpromOrbaSwitch1.log";
    EXPECT_EQ(test::Lines(test::ReadText(dir.File(logName))), box.memo);
    EXPECT_EQ(DescriptorsOn(fs::canonical(dir.File(logName))), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, StepFaults, testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.download ? "Download_" : "Switch_") + info.param.step.name + "_" +
           FaultName(info.param.fault);
});

} // namespace
} // namespace marbek
