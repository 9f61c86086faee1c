// SIGTERM, SIGHUP and SIGINT close the window as its close button does: the
// real program under the offscreen platform, and a window in this process
// with a device dialogue running or a dialog open over it.
#include "WindowFixture.h"
#include "gui/StopSignalClose.h"
#include "support/ChildProcess.h"
#include "support/KeptEnvironment.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace marbek::test {
namespace {

namespace fs = std::filesystem;

enum class Readiness { Starting, CatchesTheSignal, Ended };

// Whether process pid has its handler for signal in place yet, from
// /proc/PID/status: SigCgt is the mask of caught signals, bit signal - 1.
Readiness ReadinessFor(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:") && line.find('Z') != std::string::npos) {
            return Readiness::Ended;
        }
        if (line.starts_with("SigCgt:")) {
            const std::uint64_t caught = std::stoull(line.substr(7), nullptr, 16);
            return ((caught >> (signal - 1)) & 1U) != 0 ? Readiness::CatchesTheSignal
                                                        : Readiness::Starting;
        }
    }
    return Readiness::Ended;
}

// ReadinessFor once it is no longer Starting, or at deadline.
Readiness AwaitReadiness(pid_t pid, int signal, std::chrono::steady_clock::time_point deadline) {
    Readiness readiness = Readiness::Starting;
    while ((readiness = ReadinessFor(pid, signal)) == Readiness::Starting &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readiness;
}

// The program as a file of dir, which keeps its settings beside itself: a
// link of its own in a scratch folder gives it a settings file there.
std::string ProgramIn(const TempDir& dir) {
    const std::string program = dir.File("marbek");
    std::error_code error;
    fs::create_hard_link(MARBEK_GUI, program, error);
    if (error) {
        fs::copy_file(MARBEK_GUI, program);
    }
    return program;
}

TEST(StopSignal, TermClosesTheProgramsWindowWhichWritesItsSettings) {
    const TempDir dir;
    const std::string program = ProgramIn(dir);
    const std::string settings = dir.File("marbek.INI");
    WriteText(settings, "[System]\nBox=2\n");

    ChildProcess window({program});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ASSERT_EQ(AwaitReadiness(window.Pid(), SIGTERM, deadline), Readiness::CatchesTheSignal)
        << "the window did not come up";

    EXPECT_EQ(window.Stop(SIGTERM, 30000), 0);
    const std::string text = ReadText(settings);
    EXPECT_NE(text.find("Box=2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Mir2Log=0\n"), std::string::npos) << "the close wrote the 19 keys:\n"
                                                           << text;
}

// A window whose file dialog was never shown writes nothing of Qt's own
// settings when it closes. Every window wrote QtProject.conf there under a
// lock file, and one window's close waited for another's lock until it was
// 30 s old (seen under load, when the other had been killed and was not yet
// reaped); this test's StopSignal neighbours then failed now and then.
TEST(StopSignal, TheCloseWritesNothingOfQtsOwnSettings) {
    const TempDir dir;
    const std::string program = ProgramIn(dir);
    const std::string config = dir.File("config");
    fs::create_directory(config);

    const auto window = [&] {
        const KeptEnvironment kept({"XDG_CONFIG_HOME"});
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        return std::make_unique<ChildProcess>(std::vector<std::string>{program});
    }();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    ASSERT_EQ(AwaitReadiness(window->Pid(), SIGTERM, deadline), Readiness::CatchesTheSignal);
    EXPECT_EQ(window->Stop(SIGTERM, 10000), 0);
    EXPECT_FALSE(fs::exists(config + "/QtProject.conf"));
}

// Three windows of one program share one settings file; each is sent
// SIGTERM twice, close together, so that the second signal often lands while
// the close replaces the file. Whatever the timing, no temporary file is
// left beside it, and the file is whole.
TEST(StopSignal, TwoSignalsCloseTogetherLeaveNoTemporaryFile) {
    const TempDir dir;
    const std::string program = ProgramIn(dir);
    const std::string settings = dir.File("marbek.INI");
    std::mt19937 random(8);
    std::uniform_int_distribution<int> gapUs(0, 20000);
    for (int round = 0; round < 4; ++round) {
        WriteText(settings, "[System]\nBox=2\n");
        std::vector<std::unique_ptr<ChildProcess>> windows;
        for (int i = 0; i < 3; ++i) {
            windows.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{program}));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (const auto& window : windows) {
            ASSERT_EQ(AwaitReadiness(window->Pid(), SIGTERM, deadline), Readiness::CatchesTheSignal)
                << "a window did not come up";
        }
        for (const auto& window : windows) {
            ::kill(window->Pid(), SIGTERM);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        for (const auto& window : windows) {
            const int status = window->Stop(SIGTERM, 30000);
            EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"marbek", "marbek.INI"})) << "round " << round;
        EXPECT_TRUE(ReadText(settings).starts_with("[System]\nBox=2\n")) << "round " << round;
    }
}

// The stop signal handlers are set up once per process, and a second signal
// ends it: each of these tests needs a process of its own, as ctest gives it.
bool StopSignalsUnusedInThisProcess() {
    static bool used = false;
    return !std::exchange(used, true);
}

TEST_F(WindowTest, StopSignalWaitsForTheRunningDialogueThenCloses) {
    if (!StopSignalsUnusedInThisProcess()) {
        GTEST_SKIP() << "stop signals were used in this process already; run this test alone";
    }
    WriteSettings("[System]\nBox=1\n");
    Start();
    const gui::StopSignalClose stopSignals(*form);
    ports->openGate.Close();
    Click(form->ConnectButton);
    ASSERT_TRUE(form->DialogueRunning());

    ASSERT_EQ(::raise(SIGTERM), 0);
    QTest::qWait(200); // lets the notifier see the signal
    EXPECT_TRUE(form->isVisible()) << "closed while the dialogue ran";
    EXPECT_EQ(SettingsText(), "[System]\nBox=1\n");

    ports->openGate.Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 10000))
        << "did not close after the dialogue";
    EXPECT_FALSE(form->DialogueRunning());
    EXPECT_NE(SettingsText().find("Mir2Log=0\n"), std::string::npos) << SettingsText();
}

TEST_F(WindowTest, StopSignalClosesADialogOverTheWindowFirst) {
    if (!StopSignalsUnusedInThisProcess()) {
        GTEST_SKIP() << "stop signals were used in this process already; run this test alone";
    }
    Start();
    const gui::StopSignalClose stopSignals(*form);
    // A modal dialog over the window, as the file chooser and the error box
    // are; only the stop signal closes it, or the test's bound.
    QDialog dialog(form.get());
    bool bounded = false;
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(10000, &dialog, [&] {
        bounded = true;
        dialog.reject();
    });
    (void)dialog.exec();
    EXPECT_FALSE(bounded) << "the dialog stayed open";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 5000));
    EXPECT_NE(SettingsText().find("Mir2Log=0\n"), std::string::npos) << SettingsText();
}

} // namespace
} // namespace marbek::test
