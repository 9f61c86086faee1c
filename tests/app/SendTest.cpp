#include "app/Send.h"

#include "link/BoxLink.h"
#include "support/StatusPrint.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace marbek {
namespace {

using Strings = std::vector<std::string>;

// Runs each test in a scratch working directory, where the log files land.
class SendRun : public testing::Test {
  protected:
    // The path to return to is read before the working directory changes. Image 1 has two bytes,
    // the first 0xAA, so its arrival in the box can be checked; image 2 has a single byte at
    // 0x100.
    SendRun() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.Path());
        images.Mem(1).FileName = "/roms/one.hex";
        images.Mem(1).ImageNo = 1;
        images.Mem(1).EpromType = 6;
        images.Mem(1).ByteCount = 2;
        images.Buffer(1)[0] = 0xAA;
        images.Mem(2).FileName = "/roms/two.bin";
        images.Mem(2).ImageNo = 2;
        images.Mem(2).EpromType = 1;
        images.Mem(2).StartAddress = 0x100;
        images.Mem(2).ByteCount = 1;
    }
    // This body runs before the members are destroyed, so the process has left the scratch folder
    // by the time TempDir's destructor runs.
    ~SendRun() override { std::filesystem::current_path(previous_); }

    // Clears the memo first, so the indexes used in the tests refer to this run alone. The fixed
    // clock text makes the first line predictable.
    std::optional<SendResult> Send(int entry) {
        box.memo.clear();
        return RunSend(entry, images, controls, box.link, box.Memo(), {},
                       [] { return std::string("DATE TIME"); });
    }

    std::filesystem::path previous_;
    test::TempDir dir;
    test::BoxLink box;
    ImageSet images;
    SendControls controls;
};

TEST_F(SendRun, ImageEntryFramesTheDownload) {
    const auto result = Send(ENTRY_IMAGE1);
    ASSERT_TRUE(result && result->Succeeded());
    // Makes the access to size() - 2 and the first lines valid. The frame is date and file name in
    // front, download time and end line behind.
    ASSERT_GE(box.memo.size(), 4U);
    EXPECT_EQ(box.memo[0], "Date emulation: DATE TIME");
    EXPECT_EQ(box.memo[1], "Filename: /roms/one.hex");
    EXPECT_EQ(box.memo[box.memo.size() - 2], "ORBA Download Time: 0ms");
    EXPECT_EQ(box.memo.back(), "End Data transfer");
    EXPECT_FALSE(std::filesystem::exists("EpromOrbaMem1.log"));
    EXPECT_EQ(box.box.Half(1)[0], 0xAA);
}

TEST_F(SendRun, DownloadTimeComesFromTheClock) {
    // Without verify the same frame reports 0ms, so the 500ms below come from the box's verify
    // time.
    controls.download.verify = true; // the box takes 500 ms to verify
    (void)Send(ENTRY_IMAGE2);
    EXPECT_EQ(box.memo[1], "Filename: /roms/two.bin");
    EXPECT_EQ(box.memo[box.memo.size() - 2], "ORBA Download Time: 500ms");
}

TEST_F(SendRun, LogFileHoldsTheLastSendOnly) {
    controls.logging = true;
    (void)Send(ENTRY_IMAGE1);
    const Strings first = box.memo;
    EXPECT_EQ(test::Lines(test::ReadText("EpromOrbaMem1.log")), first);
    // Another file name makes the two runs differ, so the log shows whether it was replaced or
    // appended to.
    images.Mem(1).FileName = "/roms/again.hex";
    (void)Send(ENTRY_IMAGE1);
    EXPECT_EQ(test::Lines(test::ReadText("EpromOrbaMem1.log")), box.memo);
    EXPECT_EQ(test::Lines(test::ReadText("EpromOrbaMem1.log"))[1], "Filename: /roms/again.hex");
    EXPECT_TRUE(Send(ENTRY_IMAGE1)->LogComplete());
}

TEST_F(SendRun, SummaryLinesFollowAFailure) {
    controls.logging = true;
    // No valid image number: the send stops with STATUS_WRONG_MEMORY_AREA. The result still has a
    // value, because an empty one is kept for an entry that does not exist.
    images.Mem(1).ImageNo = 0;
    const auto result = Send(ENTRY_IMAGE1);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->step, STATUS_WRONG_MEMORY_AREA);
    // The last four memo lines: the error, then the CRC, time and end lines, which a failure does
    // not suppress.
    const Strings tail(box.memo.end() - 4, box.memo.end());
    EXPECT_EQ(tail, (Strings{"Error COMPORT: [0x60200008] - Wrong_memory_area.", "CRC16: 0000 ok",
                             "ORBA Download Time: 0ms", "End Data transfer"}));
    EXPECT_EQ(test::Lines(test::ReadText("EpromOrbaMem1.log")), box.memo);
}

TEST_F(SendRun, LogFileThatDoesNotOpenIsSaidOnce) {
    controls.logging = true;
    std::filesystem::create_directory(
        "EpromOrbaMem2.log"); // fopen of a directory fails, even for root
    const auto result = Send(ENTRY_IMAGE2);
    ASSERT_TRUE(result && result->Succeeded());
    // rfind with position 0 tests for a prefix, since the system's reason follows the colon.
    EXPECT_EQ(box.memo[0].rfind("Logfile EpromOrbaMem2.log not written: ", 0), 0U) << box.memo[0];
    EXPECT_EQ(box.memo[1], "Date emulation: DATE TIME");
}

// Names in the log file's place that are not a regular file: each is
// refused and left as it is, and the send goes on without a log.
struct RefusedLogCase {
    const char* name;
    int entry;
    // Puts the node in the log's place. The lambdas return void because GoogleTest's ASSERT macros
    // need that, and a failing ASSERT leaves just the lambda.
    std::function<void(const std::string& logName)> make;
    std::string reason;
};

void PrintTo(const RefusedLogCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedLogs : public SendRun, public testing::WithParamInterface<RefusedLogCase> {
  protected:
    // The log name's node as lstat sees it, with a link's target and the target's text.
    static std::string NodeText(const std::string& name) {
        // symlink_status does not follow a link, so the link itself is described. Its target is
        // relative and is looked up from the working directory, which is also the link's folder.
        // Adding the target's text reveals a write that went through the link, and "(absent)"
        // reveals a target that was created.
        const auto status = std::filesystem::symlink_status(name);
        std::string text = std::to_string(static_cast<int>(status.type()));
        if (std::filesystem::is_symlink(status)) {
            const auto target = std::filesystem::read_symlink(name);
            text += " -> " + target.string();
            text += std::filesystem::exists(target) ? " holding " + test::ReadText(target)
                                                    : " (absent)";
        }
        return text;
    }
};

TEST_P(RefusedLogs, AreSaidFirstAndTheSendGoesOn) {
    const RefusedLogCase& c = GetParam();
    const std::string logName = LogFileNameForEntry(c.entry);
    c.make(logName);
    // Taken after the node is made and before the send, so that the comparison at the end covers
    // whatever the send did to it.
    const std::string before = NodeText(logName);
    controls.logging = true;

    const auto result = Send(c.entry);
    ASSERT_TRUE(result && result->Succeeded());
    const std::string line = "Logfile " + logName + " not written: " + c.reason;
    EXPECT_EQ(result->logFault, line);
    EXPECT_FALSE(result->LogComplete());
    ASSERT_GE(box.memo.size(), 2U);
    EXPECT_EQ(box.memo[0], line);
    EXPECT_EQ(box.memo[1], "Date emulation: DATE TIME");
    EXPECT_EQ(std::count_if(box.memo.begin(), box.memo.end(),
                            [](const std::string& l) { return l.rfind("Logfile ", 0) == 0; }),
              1);
    EXPECT_EQ(NodeText(logName), before);
}

// Opening a FIFO for writing normally waits until somebody reads it, so a send that simply opened
// the log would hang in the first two rows. The two link rows cover a target with content and one
// that does not exist. Image and switch entries both occur, as they use different log names.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedLogs,
    testing::Values(
        RefusedLogCase{"Fifo", ENTRY_IMAGE1,
                       [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
                       "Is a FIFO"},
        RefusedLogCase{"FifoOfASwitch", ENTRY_SWITCH1,
                       [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
                       "Is a FIFO"},
        RefusedLogCase{"LinkToAFile", ENTRY_IMAGE1,
                       [](const std::string& name) {
                           test::WriteText("notes.txt", "keep me\n");
                           std::filesystem::create_symlink("notes.txt", name);
                       },
                       "Is a symbolic link"},
        RefusedLogCase{
            "LinkToNothing", ENTRY_IMAGE2,
            [](const std::string& name) { std::filesystem::create_symlink("created.txt", name); },
            "Is a symbolic link"},
        RefusedLogCase{"Directory", ENTRY_SWITCH2,
                       [](const std::string& name) { std::filesystem::create_directory(name); },
                       "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendRun, SwitchEntriesUseTheirOwnRecordAndLog) {
    controls.logging = true;
    // The two records differ in MirReset, so the reset line in the memo shows which record was
    // used: it appears with 20 ms for switch 2 and is missing for switch 1. In both cases
    // SwitchHalf is 0 after the send.
    images.Mem(2).MirReset = 1;
    images.Mem(2).MirResetTime = 20;
    images.Mem(1).MirReset = 0;
    (void)Send(ENTRY_SWITCH2);
    EXPECT_EQ(box.memo, (Strings{"Date emulation: DATE TIME", "EMU-SRAM 64KB..128KB aktiv",
                                 "Target RESET aktiv, Resettime: 20 ms", " Switch ok"}));
    EXPECT_EQ(test::Lines(test::ReadText("EpromOrbaSwitch2.log")), box.memo);
    EXPECT_EQ(images.Mem(2).SwitchHalf, 0U);
    EXPECT_EQ(box.box.ActiveHalf(), 2);

    (void)Send(ENTRY_SWITCH1);
    EXPECT_EQ(box.memo,
              (Strings{"Date emulation: DATE TIME", "EMU-SRAM 0..64KB aktiv", " Switch ok"}));
    EXPECT_EQ(images.Mem(1).SwitchHalf, 0U);
}

TEST_F(SendRun, NoEntryDoesNothing) {
    controls.logging = true;
    // The values -1 and 4 stand for no entry. Even with logging on, nothing is written to the memo
    // or the folder.
    EXPECT_FALSE(Send(-1).has_value());
    EXPECT_FALSE(Send(4).has_value());
    EXPECT_TRUE(box.memo.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(SendRun, PortFailureStillClosesEverything) {
    // A separate box whose line hangs up during the send. The port must be closed afterwards, the
    // end line must be there, and the log must still equal the memo.
    test::BoxLink dead(test::BoxLink::WithFault({sim::FaultKind::HangUp, 3}));
    controls.logging = true;
    const auto result =
        RunSend(ENTRY_IMAGE1, images, controls, dead.link, dead.Memo(), {}, [] { return "D"; });
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->Succeeded());
    EXPECT_FALSE(dead.port.IsOpen());
    EXPECT_EQ(dead.memo.back(), "End Data transfer");
    EXPECT_EQ(test::Lines(test::ReadText("EpromOrbaMem1.log")), dead.memo);
}

} // namespace
} // namespace marbek
