// Finding the box among serial ports, with orba-sim on real
// pseudo-terminals standing in for USB adapters.
#include "app/FindBox.h"

#include "os/DeviceUsers.h"
#include "ports/SerialPort.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace marbek {
namespace {

using Strings = std::vector<std::string>;

class FindBoxOnPtys : public testing::Test {
  protected:
    // Starts a simulated box with extra options; returns its device path.
    std::string StartBox(const Strings& options = {}) {
        Strings argv{MARBEK_ORBA_SIM};
        argv.insert(argv.end(), options.begin(), options.end());
        boxes.push_back(std::make_unique<test::ChildProcess>(argv));
        return boxes.back()->ReadLine();
    }

    // orba-sim keeps its own pseudo-terminal open, so whether another
    // program holds a device is the test's to say here (DeviceHeldOpen is
    // checked on its own below).
    FindBoxResult Find(const Strings& candidates, const std::string& inUse = {}) {
        SystemClock clock;
        return FindBox(candidates, MakeSerialPort, clock,
                       [&inUse](const std::string& device) { return device == inUse; });
    }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::ChildProcess>> boxes;
};

TEST_F(FindBoxOnPtys, TheOnePortThatAnswersLikeTheBox) {
    const std::string silent = StartBox({"--silent-from", "1"});
    const std::string box = StartBox();
    // Another device that ACKs and answers "2" with a line, one character
    // short of the box's 31: not the box.
    const std::string shortLine = StartBox({"--firmware", std::string(29, 'x') + "y"});
    const FindBoxResult found = Find({silent, box, "/dev/no-such-tty", shortLine});
    ASSERT_EQ(found.device, box) << FindBoxProblem(found);
    ASSERT_EQ(found.tried.size(), 4U);
    EXPECT_EQ(found.tried[0].kind, ProbeOutcome::Silent);
    EXPECT_EQ(found.tried[1].kind, ProbeOutcome::Answered);
    EXPECT_EQ(found.tried[1].detail, "ORBADec 15 202612:00:00V1.0    ");
    EXPECT_EQ(found.tried[2].kind, ProbeOutcome::NotOpened);
    EXPECT_EQ(found.tried[3].kind, ProbeOutcome::Silent);
}

TEST_F(FindBoxOnPtys, NoneOrSeveralIsAnErrorThatListsWhatWasTried) {
    const std::string first = StartBox();
    const std::string second = StartBox();
    const FindBoxResult two = Find({first, second});
    EXPECT_FALSE(two.device);
    const std::string problem = FindBoxProblem(two);
    EXPECT_NE(problem.find("2 ports answered like the box"), std::string::npos) << problem;
    EXPECT_NE(problem.find(first), std::string::npos) << problem;
    EXPECT_NE(problem.find(second), std::string::npos) << problem;

    const FindBoxResult none = Find({StartBox({"--silent-from", "1"})});
    EXPECT_NE(FindBoxProblem(none).find("no box found ("), std::string::npos)
        << FindBoxProblem(none);
    EXPECT_NE(FindBoxProblem(Find({})).find("no USB serial port to try"), std::string::npos);
}

TEST_F(FindBoxOnPtys, APortAnotherProgramHoldsOpenIsNotProbed) {
    const std::string box = StartBox({"--transcript-out", dir.File("wire.txt")});
    const FindBoxResult found = Find({box}, box);
    EXPECT_FALSE(found.device);
    ASSERT_EQ(found.tried.size(), 1U);
    EXPECT_EQ(found.tried[0].kind, ProbeOutcome::InUse);
    EXPECT_EQ(boxes.back()->Stop(SIGTERM), 0);
    EXPECT_EQ(test::ReadText(dir.File("wire.txt")), ""); // not a byte reached it
}

TEST(DeviceHeldOpen, SeesAnotherProcessWithTheFileOpen) {
    test::TempDir dir;
    const std::string file = dir.File("device");
    test::WriteText(file, "");
    EXPECT_FALSE(os::DeviceHeldOpen(file));
    EXPECT_FALSE(os::DeviceHeldOpen(dir.File("missing")));
    test::ChildProcess holder({"/bin/sh", "-c", "exec sleep 30 < " + test::ShellQuote(file)});
    bool held = false;
    for (int i = 0; i < 500 && !held; ++i) { // bounded: 5 s for the shell to exec sleep
        held = os::DeviceHeldOpen(file);
        ::usleep(10000);
    }
    EXPECT_TRUE(held);
    (void)holder.Stop(SIGTERM);
}

} // namespace
} // namespace marbek
