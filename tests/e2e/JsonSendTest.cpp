// `send --json` against orba-sim on a real pseudo-terminal where a send
// takes long enough to see: the progress objects, a send stopped by SIGINT,
// and a watch with one result per send and one at its end.
#include "support/ChildProcess.h"
#include "support/JsonLines.h"
#include "support/TestFiles.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace marbek {
namespace {

using Strings = std::vector<std::string>;

class JsonSend : public testing::Test {
  protected:
    std::string StartBox(const Strings& options) {
        Strings argv{MARBEK_ORBA_SIM};
        argv.insert(argv.end(), options.begin(), options.end());
        box = std::make_unique<test::ChildProcess>(argv);
        return box->ReadLine();
    }

    void TearDown() override {
        if (box) {
            EXPECT_EQ(box->Stop(SIGTERM), 0);
        }
    }

    // Reads the lines of process up to one that holds `until`; appends them to out.
    static void ReadThrough(test::ChildProcess& process, const std::string& until,
                            std::string& out) {
        for (std::string line; line.find(until) == std::string::npos;) {
            line = process.ReadLine(20000);
            out += line + '\n';
        }
    }

    test::TempDir dir;
    std::unique_ptr<test::ChildProcess> box;
};

// The frames of a paced send report at most ten a second; SIGINT ends it
// with a result that says so, and the exit status of the signal.
TEST_F(JsonSend, SignalDuringTheFrames) {
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(31, 65536));
    const std::string device = StartBox({"--pace"});
    test::ChildProcess sender({MARBEK_CLI, "send", "--json", "--port", device, file});
    std::string out;
    ReadThrough(sender, "EPROM Type 27512 aktiv", out);
    for (int progress = 0; progress < 4;) { // about 0.4 s of the 13 s of frames
        const std::string line = sender.ReadLine(10000);
        out += line + '\n';
        progress += line.find("\"type\":\"progress\"") != std::string::npos ? 1 : 0;
    }
    ASSERT_EQ(sender.Stop(SIGINT, 10000), 128 + SIGINT);
    ReadThrough(sender, "\"type\":\"result\"", out);

    const Strings objects = test::JsonLines(out, 128 + SIGINT);
    ASSERT_FALSE(objects.empty());
    EXPECT_GE(test::OfType(objects, "progress").size(), 4U);
    EXPECT_NE(out.find(R"({"type":"line","text":"Transfer cancelled"})"), std::string::npos);
    EXPECT_NE(objects.back().find(R"("message": "send cancelled")"), std::string::npos)
        << objects.back();
    EXPECT_EQ(test::OfType(objects, "result").size(), 1U);
}

// Each send of a watch ends with a result of its own, a file not sent
// included; Ctrl-C ends the watch with one more.
TEST_F(JsonSend, WatchHasAResultPerSend) {
    const std::string file = dir.File("image.hex");
    test::WriteText(file, ":0400100001020304E2\n:00000001FF\n");
    const std::string device = StartBox({"--verify-delay", "0"});
    test::ChildProcess watcher(
        {MARBEK_CLI, "send", "--json", "--watch", "--settle", "50", "--port", device, file},
        test::ErrorOutput::Capture);
    std::string out;
    ReadThrough(watcher, "\"type\":\"result\"", out);
    (void)watcher.ReadErrorLine(10000); // "watching ...": changes are seen from here on

    test::WriteText(file, ":0400200001020304D2\n:00000001FF\n");
    ReadThrough(watcher, "\"type\":\"result\"", out);
    test::WriteText(file, ":0400200001020304D3\n"); // a bad record: not sent
    ReadThrough(watcher, "\"type\":\"result\"", out);
    ASSERT_EQ(watcher.Stop(SIGINT, 10000), 0);
    ReadThrough(watcher, "\"type\":\"result\"", out);

    const Strings objects = test::JsonLines(out, 0);
    const Strings results = test::OfType(objects, "result");
    ASSERT_EQ(results.size(), 4U) << out;
    EXPECT_NE(results[0].find(R"("bytes": 4)"), std::string::npos) << results[0];
    EXPECT_NE(results[0].find(R"("ok": true)"), std::string::npos) << results[0];
    EXPECT_NE(results[1].find(R"("ok": true)"), std::string::npos) << results[1];
    EXPECT_NE(
        results[2].find(R"("message": "image.hex was not sent; the box keeps the image it had")"),
        std::string::npos)
        << results[2] << "\n"
        << out;
    EXPECT_NE(results[2].find(R"("exit": 1)"), std::string::npos) << results[2];
    EXPECT_NE(results[3].find(R"("watch_ended": true)"), std::string::npos) << results[3];
    EXPECT_NE(out.find("image.hex changed: sending"), std::string::npos);
}

} // namespace
} // namespace marbek
