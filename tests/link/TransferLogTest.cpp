/*
 * Checks how transfer messages reach a memo and, where wanted, a log file, and how replies of the
 * box are cut into lines for display. The memo is a callback that collects strings, so its content
 * and order can be compared with what the file holds at that moment. A device that refuses each
 * write shows how a log fault is reported through the same memo.
 */
#include "link/TransferLog.h"

#include "link/FirmwareInfo.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace marbek {
namespace {

using Strings = std::vector<std::string>;

class LogLines : public testing::Test {
  protected:
    // What the file holds now, read beside the open log: no flush, no close.
    std::string FileText() const { return test::ReadText(path); }

    // Members are built in this order and destroyed in reverse: path needs dir, file opens path,
    // and the log is gone before its folder.
    test::TempDir dir;
    std::string path = dir.File("transfer.log");
    LogFile file{"transfer.log", FilePtr(std::fopen(path.c_str(), "w"))};
    Strings memo;
    MemoSink sink = [this](const std::string& line) { memo.push_back(line); };
};

// The file gets a line only with both a file and kLogToFile, the memo gets all four. An empty text
// still counts as a line, hence the second newline.
TEST_F(LogLines, FileLineOnlyWhenAFileIsGivenAndNotSuppressed) {
    LogLine(sink, &file, "first", kLogToFile);
    LogLine(sink, &file, "memo only", kMemoOnly);
    LogLine(sink, nullptr, "no file", kLogToFile);
    LogLine(sink, &file, "", kLogToFile);
    EXPECT_EQ(FileText(), "first\n\n");
    EXPECT_EQ(memo, (Strings{"first", "memo only", "no file", ""}));
}

TEST_F(LogLines, LongTextsReachTheFileWholeAndNulEndsIt) {
    const std::string exact(255, 'a'), longer(5000, 'b');
    LogLine(sink, &file, exact, kLogToFile);
    LogLine(sink, &file, longer, kLogToFile);
    // The explicit length 5 keeps the NUL and what follows it in the string; the file line then
    // stops at "ab".
    LogLine(sink, &file, std::string("ab\0cd", 5), kLogToFile);
    EXPECT_EQ(FileText(), exact + "\n" + longer + "\nab\n");
    EXPECT_EQ(memo[1], longer);
}

// The sink reads the file while it is being called, so a line written or flushed after the memo
// call would be missing from the text behind the bar.
TEST_F(LogLines, EachLineIsInTheFileBeforeTheMemoShowsIt) {
    MemoSink checking = [this](const std::string& line) {
        memo.push_back(line + " | " + FileText());
    };
    LogLine(checking, &file, "one", kLogToFile);
    LogLine(checking, &file, "two", kLogToFile);
    EXPECT_EQ(memo, (Strings{"one | one\n", "two | one\ntwo\n"}));
    EXPECT_FALSE(file.Close().has_value());
    EXPECT_EQ(file.Fault(), "");
}

// /dev/full takes no byte: every write fails with ENOSPC, as on a full disk.
TEST(LogFileOnAFullDevice, SaysOnceAfterTheLineThatWasNotWritten) {
    // Opening succeeds; the error comes only when bytes are pushed out to the device.
    FilePtr full(std::fopen("/dev/full", "w"));
    if (!full) {
        GTEST_SKIP() << "/dev/full cannot be opened here";
    }
    LogFile file("EpromOrbaMem1.log", std::move(full));
    Strings memo;
    const TransferLog log{[&memo](const std::string& line) { memo.push_back(line); }, &file};
    log.Line("Date emulation: D");
    log.MemoLine("EPROM Type 2764 aktiv");
    log.Line("End Data transfer");
    const std::string fault = "Logfile EpromOrbaMem1.log incomplete: No space left on device";
    // The fault follows the first line that failed. The memo-only line touches no file, and the
    // third line fails without a second report.
    EXPECT_EQ(memo,
              (Strings{"Date emulation: D", fault, "EPROM Type 2764 aktiv", "End Data transfer"}));
    EXPECT_EQ(file.Fault(), fault);
    EXPECT_FALSE(file.Close().has_value()) << "said once, not again at the close";
    EXPECT_FALSE(file.Write("after the close").has_value());
}

struct FirmwareCase {
    const char* name;
    std::string reply;
    Strings lines;
};

void PrintTo(const FirmwareCase& c, std::ostream* out) {
    *out << c.name;
}

class FirmwareLines : public testing::TestWithParam<FirmwareCase> {};

// Fields are cut by position, with widths 4, 11, 8 and 8. "ORBADec 15\r" leaves 7 characters for
// the date, its carriage return included, and nothing for time and version; characters past the
// 31st are dropped.
TEST_P(FirmwareLines, CutFieldsAtTheReply) {
    EXPECT_EQ(FirmwareInfoLines(GetParam().reply), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FirmwareLines,
    testing::Values(FirmwareCase{"Complete",
                                 "ORBADec 15 202612:00:00V1.0    \r",
                                 {"Emulator Firmware Information", "Emulator: ORBA",
                                  "Date: Dec 15 2026", "Time: 12:00:00", "Version: V1.0    "}},
                    FirmwareCase{"TenCharacters",
                                 "ORBADec 15\r",
                                 {"Emulator Firmware Information", "Emulator: ORBA",
                                  "Date: Dec 15\r", "Time: ", "Version: "}},
                    FirmwareCase{"Longer",
                                 "ORBADec 15 202612:00:00V1.0    EXTRA\r",
                                 {"Emulator Firmware Information", "Emulator: ORBA",
                                  "Date: Dec 15 2026", "Time: 12:00:00", "Version: V1.0    "}}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply of just the carriage return leaves the bare prefix, and 70 characters pass uncut.
TEST(ReplyLine, DropsTheLastCharacter) {
    EXPECT_EQ(ReplyLine("Status - ", "\r"), "Status - ");
    EXPECT_EQ(ReplyLine("Status - ", "OK\r"), "Status - OK");
    EXPECT_EQ(ReplyLine("Status - ", std::string(70, 'x') + "\r"),
              "Status - " + std::string(70, 'x'));
}

} // namespace
} // namespace marbek
