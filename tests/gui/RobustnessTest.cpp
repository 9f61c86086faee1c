// The window with a box that fails at each step of a send, and with
// settings files that are not what they should be: it never crashes, every
// failure ends with its line, and every locked control comes back.

#include "WindowFixture.h"
#include "gui/RadioGroup.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

using sim::BoxFault;
using sim::FaultKind;

// One group of tests sends a small file to a simulated box that fails at a chosen step, the other
// starts the window on an odd settings file. Each group is a table of cases run through a single
// test body. The fault or the file has to be in place before Start(), and a send is judged only
// after WaitForDialogue(), when memo, log file and controls have reached their final state.
const char* const kNak = "Error COMPORT: [0x60200211] - Receive NACK.";
// Expected for faults on '1', 'Q' and 'U': there a NAK gives this line instead of kNak, and so
// does a missing CR.
const char* const kNoReply = "Error COMPORT: [0x60200214] - Text not supported";

struct StepFault {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    BoxFault fault;
    std::string line; // the failure's line in the memo
};

// gtest finds this overload by the argument's namespace and prints the name instead of the
// struct's raw bytes.
void PrintTo(const StepFault& c, std::ostream* out) {
    *out << c.name;
}

class FailingBox : public WindowTest, public testing::WithParamInterface<StepFault> {};

TEST_P(FailingBox, SendEndsWithItsLineAndUnlocks) {
    // Replaces the fixture's ports before Start(), so that the window talks to a box with just
    // this fault.
    ports = std::make_shared<TestPorts>(sim::BoxOptions{.faults = {GetParam().fault}});
    const std::string rom = dir.File("rom.hex");
    WriteText(rom, HexRecord(0x10, {0xDE, 0xAD, 0xBE, 0xEF}) + kHexEnd);
    Start();
    Open(rom);
    // Drops the lines written while opening the file; otherwise the memo could not equal the log
    // of the send.
    form->Memo1->clear();
    // Verify has to be on, or the send would not reach the 'V' step that NakVerify refuses.
    Click(form->CheckBoxVerify);
    Click(form->CheckBox3);
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());

    const QStringList memo = MemoLines();
    EXPECT_TRUE(memo.contains(QString::fromStdString(GetParam().line)))
        << memo.join('|').toStdString();
    EXPECT_EQ(memo.back(), QStringLiteral("End Data transfer"));
    QStringList log;
    for (const std::string& line : Lines(ReadText(dir.File("EpromOrbaMem1.log")))) {
        log << QString::fromStdString(line);
    }
    // The whole list is compared, so a line missing from the log, or in another order, fails too.
    EXPECT_EQ(log, memo);
    for (QWidget* control : form->LockedControls()) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    // A failed send is reported in the memo and must not also raise an error message.
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(ports->box.EmulationRunning());
    if (std::string(GetParam().name) == "NakFrame") { // a refused frame still counts its bytes
        EXPECT_TRUE(memo.contains(QStringLiteral("4 Load Bytes ok")))
            << memo.join('|').toStdString();
    }
}

// For faults tied to a command character; those tied to a position in the data set atByte directly
// instead.
BoxFault On(FaultKind kind, char command) {
    return BoxFault{.kind = kind, .command = command};
}

// The same fault gives different lines at different steps: a NAK on 'D' gives kNak, on 'Q'
// kNoReply and on 'V' the verify line.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailingBox,
    testing::Values(StepFault{"NakD", On(FaultKind::Nak, 'D'), kNak},
                    StepFault{"NakFirmware", On(FaultKind::Nak, '1'), kNoReply},
                    StepFault{"NakCrystal", On(FaultKind::Nak, 'Q'), kNoReply},
                    StepFault{"NoCrStatus", On(FaultKind::NoCr, 'U'), kNoReply},
                    StepFault{"NakStart", On(FaultKind::Nak, '#'), kNak},
                    StepFault{"NakHalf", On(FaultKind::Nak, 'M'), kNak},
                    StepFault{"StrayType", On(FaultKind::Stray, 'E'),
                              "Error COMPORT: [0x60200212] - Receive other character as ACK/NACK."},
                    StepFault{"SilentCount", On(FaultKind::Silent, 'S'),
                              "Error COMPORT: [0x60200210] - Timeout while receive ACK/NACK."},
                    StepFault{"NakWrite", On(FaultKind::Nak, 'W'), kNak},
                    StepFault{"NakFrame", BoxFault{.kind = FaultKind::Nak, .atByte = 30}, kNak},
                    StepFault{"NakCrc", On(FaultKind::Nak, '&'), kNak},
                    StepFault{"NakVerify", On(FaultKind::Nak, 'V'),
                              "Verfiy Data Error, abort Simulation !"},
                    StepFault{"NakStartEmulation", On(FaultKind::Nak, 'J'), kNak},
                    StepFault{"HangUpInTheFrame", BoxFault{.kind = FaultKind::HangUp, .atByte = 30},
                              "Error COMPORT: device disconnected"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadSettings {
    const char* name;
    std::string text;
    bool keptAsItWas; // a file the reader refused is not rewritten
    int box;
    std::int32_t resetTime1;
    std::uint32_t epromType1;
};

void PrintTo(const BadSettings& c, std::ostream* out) {
    *out << c.name;
}

class OddSettingsFile : public WindowTest, public testing::WithParamInterface<BadSettings> {};

TEST_P(OddSettingsFile, WindowStartsAndCloses) {
    const BadSettings& c = GetParam();
    WriteSettings(c.text);
    Start();
    // A refused file gives -1, no entry, while a file that was read but has no Box key gives 0.
    EXPECT_EQ(form->MemoryRadioGroup->ItemIndex(), c.box);
    EXPECT_EQ(Mem(1).ResetTime, c.resetTime1);
    EXPECT_EQ(Mem(1).EpromType, c.epromType1);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(Close());
    if (c.keptAsItWas) {
        EXPECT_EQ(SettingsText(), c.text);
    }
}

// Of duplicate keys the first counts: Box=1 beats Box=2, and 100 beats 200. 99999999999 does not
// fit 32 bits, so the default 50 stays. The binary text needs its explicit length because it
// contains zero bytes, at which a conversion from a plain C string would stop.
INSTANTIATE_TEST_SUITE_P(
    Files, OddSettingsFile,
    testing::Values(
        BadSettings{"BinaryBlob",
                    std::string("\x7F"
                                "ELF\x02\x01\x00\x00[System]\nBox=1\n",
                                22),
                    true, -1, 50, 1},
        BadSettings{"SectionWithoutBracket", "[System\nBox=1\n[Memory1]\nMem1ResetTime=100\n", true,
                    -1, 50, 1},
        BadSettings{
            "DuplicateKeysAndSections",
            "[System]\nBox=1\nBox=2\n[Memory1]\nMem1ResetTime=100\n[Memory1]\nMem1ResetTime=200\n",
            false, 1, 100, 1},
        BadSettings{"BeyondThirtyTwoBits",
                    "[Memory1]\nMem1ResetTime=99999999999\nMem1EpromType=4294967297\n", false, 0,
                    50, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek::test
