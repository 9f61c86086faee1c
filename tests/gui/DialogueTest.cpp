// Send, test and reset through the window, against the simulated box in
// memory: the lines, the log file, and the controls locked while a dialogue
// runs on the worker thread and unlocked after it, however it ends.

#include "WindowFixture.h"
#include "gui/RadioGroup.h"
#include "gui/SystemPortFactory.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QTextBlock>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

// Lets the log file be compared with the memo as one list, so that a missing, extra or moved line
// fails the test.
QStringList ToQt(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) {
        out << QString::fromStdString(line);
    }
    return out;
}

// Fixture for dialogues on the worker thread. A test sets up the window, clicks a button and calls
// WaitForDialogue before it looks at the results. To look at the window in the middle of a
// dialogue, it closes openGate before the click, which holds the worker at its port, and opens the
// gate again before it waits.
class Dialogue : public WindowTest {
  protected:
    // Starts the window with image 1 loaded from a small HEX file.
    void StartWithImage1() {
        rom = dir.File("rom.hex");
        // Four bytes at 0x10 to 0x13, none of them 0xFF, so a sent byte can be told from an erased
        // one in the box.
        WriteText(rom, HexRecord(0x10, {0xDE, 0xAD, 0xBE, 0xEF}) + kHexEnd);
        Start();
        Open(rom);
        form->Memo1->clear();
    }

    void ExpectAllEnabled() const {
        for (QWidget* control : form->LockedControls()) {
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }
    }
    // All locked but the send button, which is the dialogue's Stop.
    void ExpectAllLocked() const {
        for (QWidget* control : form->LockedControls()) {
            // Checks both directions: the other controls must be off, and the send button must
            // stay on, since a disabled button could not take the click that stops the dialogue.
            EXPECT_EQ(control->isEnabled(), control == form->SendButton)
                << control->objectName().toStdString();
        }
        EXPECT_EQ(form->SendButton->text(), QStringLiteral("Stop"));
    }
    void ExpectSendCaption() const {
        EXPECT_EQ(form->SendButton->text(), QStringLiteral("Send ORBA"));
    }

    std::string rom;
};

TEST_F(Dialogue, LockedSetIsTheSendsListAndTheConnectionControls) {
    Start();
    std::vector<QString> names;
    for (QWidget* control : form->LockedControls()) {
        names.push_back(control->objectName());
    }
    // The order counts as well as the names. A container in the list stands for what is inside it,
    // because Qt disables a widget's children along with it.
    EXPECT_EQ(names, (std::vector<QString>{"ButtonReset", "ButtonReloadFile", "ButtonRefresh",
                                           "FileOpenButton", "SendButton", "MemoryRadioGroup",
                                           "GroupBoxOption", "ConnectButton", "ComboPortBox"}));
}

TEST_F(Dialogue, SendWithLoggingReachesTheBoxTheMemoAndTheLogFile) {
    StartWithImage1();
    // CheckBox3 turns the log file on; the next test leaves it alone and finds no file.
    Click(form->CheckBox3);
    Click(form->CheckBoxVerify);
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());

    // The first and the last of the four bytes: 0xDE at 0x10 and 0xEF at 0x13.
    EXPECT_EQ(ports->box.Half(1)[0x10], 0xDE);
    EXPECT_EQ(ports->box.Half(1)[0x13], 0xEF);
    EXPECT_TRUE(ports->box.EmulationRunning());
    const QStringList memo = MemoLines();
    // An assertion that ends the test, because front(), at() and back() below need the lines to be
    // there.
    ASSERT_GE(memo.size(), 4);
    EXPECT_TRUE(memo.front().startsWith(QStringLiteral("Date emulation: ")));
    EXPECT_EQ(memo.at(1), QStringLiteral("Filename: ") + QString::fromStdString(rom));
    EXPECT_TRUE(memo.contains(QStringLiteral("Verfiy Data ok")));
    EXPECT_TRUE(memo.at(memo.size() - 2).startsWith(QStringLiteral("ORBA Download Time: ")));
    EXPECT_EQ(memo.back(), QStringLiteral("End Data transfer"));
    // The log file holds exactly the memo's lines, in the same order.
    EXPECT_EQ(ToQt(Lines(ReadText(dir.File("EpromOrbaMem1.log")))), memo);
    EXPECT_EQ(form->ProgressBar1->value(), 100);
    ExpectAllEnabled();
    EXPECT_TRUE(errors.empty());
}

TEST_F(Dialogue, SendWithoutLoggingWritesNoFile) {
    StartWithImage1();
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    // Shows that the send ran to its end, so the absent file is not just the result of a send that
    // never started.
    EXPECT_EQ(MemoLines().back(), QStringLiteral("End Data transfer"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("EpromOrbaMem1.log")));
}

TEST_F(Dialogue, ControlsStayLockedWhileTheDialogueRuns) {
    StartWithImage1();
    Click(form->CheckBox3);
    // Closed before the click; otherwise the worker could be finished before the lock is looked
    // at.
    ports->openGate.Close();
    Click(form->SendButton);
    // The lock has to be in place by the time the click returns, not when the worker gets going.
    ExpectAllLocked();
    // The window goes on working: the lines before the port opens arrive
    // while the worker waits at the gate.
    ASSERT_TRUE(QTest::qWaitFor([this] { return MemoLines().size() >= 2; }, 5000));
    EXPECT_TRUE(form->DialogueRunning());
    ExpectAllLocked();
    // Nothing starts a second dialogue: the buttons are off, and the
    // handlers refuse while one runs.
    Click(form->ConnectButton);
    // Called directly, because Qt does not pass a click on a disabled button to its handler: this
    // tests the handlers' own refusal.
    form->ConnectButtonClick();
    form->ButtonResetClick();
    EXPECT_EQ(ports->portsMade.load(), 1);

    ports->openGate.Open();
    ASSERT_TRUE(WaitForDialogue());
    ExpectAllEnabled();
    ExpectSendCaption();
    // Still one port after the end: the refused calls were dropped, not queued to run later.
    EXPECT_EQ(ports->portsMade.load(), 1);
    EXPECT_EQ(MemoLines().back(), QStringLiteral("End Data transfer"));
}

TEST_F(Dialogue, FailedDialogueEndsWithItsLinesAndUnlocks) {
    // The faults are given to the box when it is made, so the ports are replaced before the window
    // starts with them.
    ports = std::make_shared<TestPorts>(
        sim::BoxOptions{.faults = {sim::BoxFault{.kind = sim::FaultKind::Nak, .command = 'D'}}});
    StartWithImage1();
    Click(form->CheckBox3);
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    const QStringList memo = MemoLines();
    EXPECT_TRUE(memo.contains(QStringLiteral("Error COMPORT: [0x60200211] - Receive NACK.")))
        << memo.join('|').toStdString();
    // A refused command still ends with the usual closing line, so only the error line tells a
    // failed send from a good one.
    EXPECT_EQ(memo.back(), QStringLiteral("End Data transfer"));
    EXPECT_EQ(ToQt(Lines(ReadText(dir.File("EpromOrbaMem1.log")))), memo);
    ExpectAllEnabled();
    EXPECT_TRUE(errors.empty());
}

// The colour of the memo's line lineNo (from 0), as it is drawn.
QColor LineColour(const QPlainTextEdit& memo, int lineNo) {
    const QTextBlock block = memo.document()->findBlockByNumber(lineNo);
    // Looks at the first piece of the line's text only. A line without a colour of its own gives
    // Qt's default black, so it does not count as red.
    return block.begin().fragment().charFormat().foreground().color();
}

// Takes the colour from the palette and not from drawn pixels, so it can be read even while the
// bar stands at 0.
QColor BarColour(const QProgressBar& bar) {
    return bar.palette().color(QPalette::Highlight);
}

TEST_F(Dialogue, FailedSendShowsRedAndANewSendStartsNeutral) {
    // The box refuses a data frame: the send fails part way.
    ports = std::make_shared<TestPorts>(
        sim::BoxOptions{.faults = {sim::BoxFault{.kind = sim::FaultKind::Nak, .atByte = 30}}});
    StartWithImage1();
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    const QStringList memo = MemoLines();
    const qsizetype failing =
        memo.indexOf(QStringLiteral("Error COMPORT: [0x60200211] - Receive NACK."));
    // indexOf gives -1 when the line is absent; the loop below would then match no line as the
    // failing one and demand that none be red.
    ASSERT_GE(failing, 0) << memo.join('|').toStdString();
    // The lines are as they were; only the failing one is red.
    for (int lineNo = 0; lineNo < memo.size(); ++lineNo) {
        // Compares two conditions, so one check covers both cases: the failing line must be red,
        // and any other line must not be.
        EXPECT_EQ(LineColour(*form->Memo1, lineNo) == QColor(Qt::red), lineNo == failing) << lineNo;
    }
    EXPECT_EQ(BarColour(*form->ProgressBar1), QColor(Qt::red));

    // The next send starts from an empty lime bar (the box refuses only the
    // one frame: this send goes through).
    ports->openGate.Close();
    Click(form->SendButton);
    // With the worker held at the gate no progress can arrive, so the value and the colour seen
    // here are those set by the click itself.
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(BarColour(*form->ProgressBar1), QColor(0, 255, 0));
    ports->openGate.Open();
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(MemoLines().back(), QStringLiteral("End Data transfer"));
    EXPECT_EQ(form->ProgressBar1->value(), 100);
    EXPECT_EQ(BarColour(*form->ProgressBar1), QColor(0, 255, 0));
}

TEST_F(Dialogue, GoodSendFillsTheBarLimeAndNoLineIsRed) {
    StartWithImage1();
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(form->ProgressBar1->value(), 100);
    EXPECT_EQ(BarColour(*form->ProgressBar1), QColor(0, 255, 0));
    // Each memo line is one text block, so the block count gives the range of line numbers that
    // LineColour can look up.
    for (int lineNo = 0; lineNo < form->Memo1->blockCount(); ++lineNo) {
        EXPECT_NE(LineColour(*form->Memo1, lineNo), QColor(Qt::red)) << lineNo;
    }
}

// While the frames go out, the bar shows its percentage and the status line
// the command line's progress line: bytes, rate and time left, on the
// dialogue's clock (a box that paces its line at 115200 baud).
TEST_F(Dialogue, SendShowsPercentRateAndTimeLeftWhileFramesGoOut) {
    ports = std::make_shared<TestPorts>(sim::BoxOptions{.pace = true});
    rom = dir.File("rom.hex");
    std::string text;
    for (std::uint16_t at = 0; at < 0x1000; at += 16) {
        text += HexRecord(at, Bytes(16, 0x5A));
    }
    WriteText(rom, text + kHexEnd);
    Start();
    Open(rom);
    struct Seen {
        int percent;
        QString bar;
        QString status;
    };
    std::vector<Seen> seen;
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form.get(), [&](int value) {
        seen.push_back({value, form->ProgressBar1->text(), form->StatusLine->text()});
    });
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    ASSERT_FALSE(seen.empty());
    const QRegularExpression line(
        QStringLiteral(R"(^(\d+)%  (\d+)/4096 bytes  (\d+\.\d) KB/s  (\d+) s left$)"));
    int withRate = 0;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.bar, QStringLiteral("%1%").arg(s.percent));
        const QRegularExpressionMatch match = line.match(s.status);
        if (!match.hasMatch()) {
            // Only the line of the first frame, before any time has passed.
            EXPECT_TRUE(s.status.startsWith(QStringLiteral("0%  0/4096 bytes")))
                << s.status.toStdString();
            continue;
        }
        ++withRate;
        EXPECT_EQ(match.captured(1).toInt(), s.percent);
        // The paced line carries about 5 KB of image a second (two digits
        // a byte, 11 bit times a character, the ACKs and frame heads).
        EXPECT_GT(match.captured(3).toDouble(), 3.5) << s.status.toStdString();
        EXPECT_LT(match.captured(3).toDouble(), 5.2) << s.status.toStdString();
    }
    EXPECT_GT(withRate, 10);
    EXPECT_EQ(seen.back().percent, 100);
    EXPECT_TRUE(seen.back().status.endsWith(QStringLiteral("0 s left")));
    // The end of the send replaces the progress line with its outcome.
    EXPECT_TRUE(form->StatusLine->text().startsWith(QStringLiteral("Sent ")))
        << form->StatusLine->text().toStdString();
}

TEST_F(Dialogue, ExceptionInTheDialogueIsShownAndUnlocks) {
    StartWithImage1();
    Click(form->CheckBox3);
    // The port throws on the worker thread, while the message has to be shown by the window: the
    // exception must cross over without ending the program or leaving the controls locked.
    ports->throwOnWrite = true;
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    // The exception's text comes as an error message and not as a memo line, unlike a NAK from the
    // box, which is written to the memo and leaves errors empty.
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("wire on fire")});
    ExpectAllEnabled();
    // The lines up to the fault are in the memo and in the closed log file.
    const QStringList memo = MemoLines();
    // Going by the order in the logging test, these are the date and the file name. An exception
    // cuts the dialogue short, so no "End Data transfer" follows.
    ASSERT_EQ(memo.size(), 2);
    EXPECT_EQ(ToQt(Lines(ReadText(dir.File("EpromOrbaMem1.log")))), memo);
    // The next dialogue runs as usual.
    ports->throwOnWrite = false;
    Click(form->ConnectButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(MemoLines().back(), QStringLiteral("Test ok, Interface ok!"));
}

// Qt widgets may be used only from the GUI thread, so the options have to be copied before the
// worker starts. The gate leaves time to change the field in between: a pulse of 321 would mean
// that it was read too late.
TEST_F(Dialogue, OptionsAreTakenWhenTheSendStarts) {
    StartWithImage1();
    Click(form->CheckBoxReset);
    form->EditResetTime->setText(QStringLiteral("123"));
    ports->openGate.Close();
    Click(form->SendButton);
    // Changed from code while the dialogue runs: the send does not see it.
    form->EditResetTime->setText(QStringLiteral("321"));
    ports->openGate.Open();
    ASSERT_TRUE(WaitForDialogue());
    // back() on an empty list is undefined, so a missing pulse must end the test here.
    ASSERT_FALSE(ports->box.TargetResets().empty());
    EXPECT_EQ(ports->box.TargetResets().back(), 123U);
}

TEST_F(Dialogue, SwitchEntriesSwitchTheBoxsHalf) {
    // Box counts from 0 like the radio buttons: 3 is the switch to half 2, with its reset on and a
    // time of 40. The switch to half 1 has its reset off.
    WriteSettings(
        "[System]\nBox=3\n[Mirror2]\nMir2Reset=1\nMir2ResetTime=40\n[Mirror1]\nMir1Reset=0\n");
    Start();
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->box.ActiveHalf(), 2);
    EXPECT_EQ(ports->box.TargetResets(), std::vector<std::uint32_t>{40});
    EXPECT_EQ(MemoLines().back(), QStringLiteral(" Switch ok"));
    EXPECT_EQ(Mem(2).SwitchHalf, 0U);
    // The send enables every locked control again, the file buttons of a
    // switch entry included; the file name box stays off.
    ExpectAllEnabled();
    EXPECT_FALSE(form->EditFileName->isEnabled());

    Click(form->MemoryRadioGroup->Button(2));
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->box.ActiveHalf(), 1);
    // The one pulse is still the 40 of the first switch: with Mir1Reset=0 the switch back to half
    // 1 adds none.
    EXPECT_EQ(ports->box.TargetResets().size(), 1U);
}

TEST_F(Dialogue, SendWithoutAnEntryOnlyBlinksTheControls) {
    WriteSettings("[System]\nBox=-1\n");
    Start();
    Click(form->SendButton);
    // There is no WaitForDialogue here: with no entry selected no worker starts, so the state can
    // be checked right after the click.
    EXPECT_FALSE(form->DialogueRunning());
    EXPECT_EQ(ports->portsMade.load(), 0);
    EXPECT_TRUE(MemoLines().isEmpty());
    ExpectAllEnabled();
}

TEST_F(Dialogue, TestAndResetRestoreWhatWasOff) {
    // Entry 2 is a switch and not an image, so the file buttons are off from the start. That gives
    // the test a state to find again afterwards.
    WriteSettings("[System]\nBox=2\n");
    Start();
    ASSERT_FALSE(form->FileOpenButton->isEnabled());
    ASSERT_FALSE(form->ButtonReloadFile->isEnabled());
    Click(form->ConnectButton);
    ASSERT_TRUE(WaitForDialogue());
    const QStringList memo = MemoLines();
    EXPECT_EQ(memo.front(), QStringLiteral("Emulator Firmware Information"));
    EXPECT_EQ(memo.back(), QStringLiteral("Test ok, Interface ok!"));
    // A send turns on the whole locked set at its end; the connection test and the reset put back
    // what was there before, so these two buttons must stay off.
    EXPECT_FALSE(form->FileOpenButton->isEnabled());
    EXPECT_FALSE(form->ButtonReloadFile->isEnabled());
    EXPECT_TRUE(form->SendButton->isEnabled());

    Click(form->ButtonReset);
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(MemoLines(), memo); // a good pulse writes nothing
    EXPECT_FALSE(form->FileOpenButton->isEnabled());
    EXPECT_TRUE(form->ConnectButton->isEnabled());
}

TEST_F(Dialogue, ClosingStopsTheDialogueThenCloses) {
    StartWithImage1();
    ports->openGate.Close();
    Click(form->SendButton);
    // The first attempt is refused, as the worker still waits at the gate, but it asks the
    // dialogue to stop and is remembered.
    EXPECT_FALSE(Close());
    EXPECT_TRUE(form->isVisible());
    // The settings are not written by the refused attempt, only when the window really closes.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
    ports->openGate.Open();
    // No second Close() is made: the window has to go by itself once the dialogue has ended.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000));
    EXPECT_TRUE(std::filesystem::exists(settingsPath));
    EXPECT_TRUE(MemoLines().contains(QStringLiteral("Transfer cancelled")))
        << MemoLines().join('|').toStdString();
    // The image holds 0xDE at 0x10, so the erased 0xFF shows that no data reached the box.
    EXPECT_EQ(ports->box.Half(1)[0x10], 0xFF) << "nothing was sent after the stop";
}

// Stop, clicked while a dialogue waits at its port: the dialogue ends at its
// next step and the window is as before it.
struct StopCase {
    const char* name;
    // A pointer to member, because the cases are set up before there is a window; the test applies
    // it to its own form.
    QPushButton* gui::TForm1::*start;
};

// GoogleTest finds this by the argument's type and prints the name in its messages in place of the
// struct's raw bytes.
void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one of the window fixture.
class StopButton : public Dialogue, public testing::WithParamInterface<StopCase> {};

TEST_P(StopButton, EndsTheDialogueAtItsNextStep) {
    StartWithImage1();
    Click(form->CheckBox3);
    ports->openGate.Close();
    // GetParam().start is evaluated first and then applied to the window. The form is dereferenced
    // because unique_ptr has no ->* operator.
    Click((*form).*GetParam().start);
    ASSERT_TRUE(form->DialogueRunning());
    ExpectAllLocked();
    // The send button is the Stop for both cases, also when the connection test was started from
    // its own button.
    Click(form->SendButton);
    // The click only asks for the stop: the worker is still held at the gate and cannot have ended
    // yet.
    EXPECT_TRUE(form->DialogueRunning()) << "the dialogue ends on its own thread";
    ports->openGate.Open();
    ASSERT_TRUE(WaitForDialogue());

    const QStringList memo = MemoLines();
    const qsizetype cancelled = memo.indexOf(QStringLiteral("Transfer cancelled"));
    ASSERT_GE(cancelled, 0) << memo.join('|').toStdString();
    EXPECT_EQ(LineColour(*form->Memo1, static_cast<int>(cancelled)), QColor(Qt::red));
    EXPECT_EQ(ports->box.Half(1)[0x10], 0xFF) << "nothing was sent after the stop";
    EXPECT_FALSE(ports->box.EmulationRunning());
    ExpectSendCaption();
    EXPECT_TRUE(form->SendButton->isEnabled());
    EXPECT_TRUE(form->ConnectButton->isEnabled());
    EXPECT_TRUE(errors.empty());
    // Clicking Stop must not start a send of its own, which would have made a second port.
    EXPECT_EQ(ports->portsMade.load(), 1);

    // The stop was that dialogue's: the next one runs to its end.
    Click(form->SendButton);
    // A stop request left standing would cancel this send too, and 0x10 would stay erased.
    ASSERT_TRUE(WaitForDialogue());
    EXPECT_EQ(ports->box.Half(1)[0x10], 0xDE);
    EXPECT_EQ(MemoLines().back(), QStringLiteral("End Data transfer"));
}

// The last argument names each case, as in Window/StopButton.EndsTheDialogueAtItsNextStep/Send.
// GoogleTest requires these names to be unique and made of letters, digits and underscores, so the
// name fields have no spaces.
INSTANTIATE_TEST_SUITE_P(Window, StopButton,
                         testing::Values(StopCase{"Send", &gui::TForm1::SendButton},
                                         StopCase{"ConnectionTest", &gui::TForm1::ConnectButton}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// The port box's text as the link sees it.
struct PortTextCase {
    const char* name;
    const char* text;
    // The first memo line tells where the text led: the firmware heading means that a box
    // answered, the error line that no port was found.
    const char* firstLine;
};

// The quotes keep the empty text visible in a message.
void PrintTo(const PortTextCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text << '"';
}

class PortText : public Dialogue, public testing::WithParamInterface<PortTextCase> {};

TEST_P(PortText, DecidesWhereTheTestGoes) {
    Start();
    // Sets the text as if it had been typed, without picking an entry from the list, so a path
    // that is not listed can be tried too.
    form->ComboPortBox->setEditText(QString::fromLatin1(GetParam().text));
    Click(form->ConnectButton);
    ASSERT_TRUE(WaitForDialogue());
    // value(0) gives an empty string when the memo has no lines, so the comparison fails where
    // at(0) would abort the run.
    EXPECT_EQ(MemoLines().value(0), QString::fromLatin1(GetParam().firstLine));
}

INSTANTIATE_TEST_SUITE_P(
    Window, PortText,
    testing::Values(PortTextCase{"ListedEntry", "ORBA simulator", "Emulator Firmware Information"},
                    PortTextCase{"TypedPath", "/dev/pts/typed", "Emulator Firmware Information"},
                    PortTextCase{"NoInterfaceText", "no interface found",
                                 "Error COMPORT: [0x60200007] - Interface not available!."},
                    PortTextCase{"EmptyText", "",
                                 "Error COMPORT: [0x60200007] - Interface not available!."}),
    [](const testing::TestParamInfo<PortTextCase>& info) { return std::string(info.param.name); });

// Runs the window over SystemPortFactory in place of the test ports, to cover the choice between
// the simulator and a serial port. The port list is fixed to one device that cannot be opened, so
// the outcome does not depend on the machine.
class SimulatorRun : public WindowTest {
  protected:
    // The simulated box beside a serial port that does not exist, on a clock
    // the test drives.
    SimulatorRun() {
        gui::SystemPortFactory::Options options;
        options.simulator = sim::BoxOptions{.verifyDelayMs = 0};
        options.listPorts = [] {
            SerialPortDetails missing;
            missing.device = "/dev/marbek-no-such-port";
            return std::vector<SerialPortDetails>{missing};
        };
        // The clock is declared further down, but members are initialised before the constructor's
        // body runs, so its address is good here.
        options.clock = &clock;
        auto simulator = std::make_shared<gui::SystemPortFactory>(std::move(options));
        // A plain pointer for reaching Box() through the concrete type; simulatorPorts owns the
        // object and must not be reset while a test uses box.
        box = simulator.get();
        simulatorPorts = simulator;
    }

    // A window over the simulator factory instead of TestPorts.
    gui::TForm1& StartSimulator() {
        gui::FormServices services;
        services.settingsPath = settingsPath;
        // Both callbacks go to the fixture at the time of the call, so a test can set chosen after
        // the window exists. They also keep real dialogue boxes away, which would wait for a user.
        services.chooseFile = [this](QFileDialog&) { return chosen; };
        services.showError = [this](QWidget*, const QString& message) {
            errors.push_back(message);
        };
        services.ports = simulatorPorts;
        form = std::make_unique<gui::TForm1>(std::move(services));
        form->show();
        // show() returns before the window system has activated the window, so wait for it before
        // any clicks.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }

    sim::SimClock clock;
    std::shared_ptr<gui::PortFactory> simulatorPorts;
    gui::SystemPortFactory* box = nullptr;
};

TEST_F(SimulatorRun, SimulatorIsFirstAndSelected) {
    StartSimulator();
    // The simulator and the one port from listPorts.
    ASSERT_EQ(form->ComboPortBox->count(), 2);
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("ORBA simulator"));
    EXPECT_EQ(form->ComboPortBox->itemText(1), QStringLiteral("/dev/marbek-no-such-port"));
    // Refreshing fills the list again and must leave the simulator selected.
    Click(form->ButtonRefresh);
    EXPECT_EQ(form->ComboPortBox->currentIndex(), 0);
    EXPECT_EQ(form->ComboPortBox->currentText(), QStringLiteral("ORBA simulator"));
}

TEST_F(SimulatorRun, BoxKeepsItsStateForTheWholeRun) {
    const std::string path = dir.File("rom.hex");
    WriteText(path, HexRecord(0, {0x5A, 0xA5}) + kHexEnd);
    StartSimulator();
    Open(path);
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    Click(form->MemoryRadioGroup->Button(3)); // switch to half 2
    Click(form->SendButton);
    ASSERT_TRUE(WaitForDialogue());
    // Half 1 is read after the second dialogue: its bytes survive only if both dialogues spoke to
    // the same box and the switch cleared nothing.
    EXPECT_EQ(box->Box().Half(1)[0], 0x5A);
    EXPECT_EQ(box->Box().Half(1)[1], 0xA5);
    EXPECT_EQ(box->Box().ActiveHalf(), 2);
}

TEST_F(SimulatorRun, OtherEntriesOpenARealPortOnTheWorker) {
    StartSimulator();
    form->ComboPortBox->setCurrentIndex(1);
    Click(form->ConnectButton);
    ASSERT_TRUE(WaitForDialogue());
    // A listed port that fails to open gives another error than a text that names no interface,
    // and it comes as a memo line.
    EXPECT_EQ(MemoLines().value(0),
              QStringLiteral("Error COMPORT: [0x60200201] - Failure open COM-Port."));
}

} // namespace
} // namespace marbek::test
