// `--json` on every command: the same lines, warnings, progress and outcome
// as the text, as JSON Lines that Python's json module reads, whatever the
// command did (a failure, a usage error, a split send).
#include "CliFixture.h"
#include "support/JsonLines.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace marbek {
namespace {

using test::OfType;
using test::ShellQuote;
using Strings = std::vector<std::string>;

// What differs between two runs of one command: the time and date.
std::string WithoutTimes(const std::string& text) {
    static const std::regex times(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d|\d+ms|in \d+\.\d s)");
    return std::regex_replace(text, times, "TIME");
}

// The text of a field of an object as Python prints it back, for texts of
// plain ASCII without quotes or backslashes; empty when it has none.
std::string FieldOf(const std::string& object, const std::string& name) {
    const std::regex field("\"" + name + "\": \"([^\"\\\\]*)\"");
    std::smatch match;
    return std::regex_search(object, match, field) ? match[1].str() : std::string();
}

std::string TextOf(const std::string& object) {
    return FieldOf(object, "text");
}

std::string PortOf(const std::string& object) {
    return FieldOf(object, "port");
}

// A line as JSON writes it, for lines of plain ASCII without quotes.
std::string Quoted(const std::string& line) {
    return "\"" + line + "\"";
}

struct CommandCase {
    const char* name;
    const char* args; // {rom}, {bad}, {big} stand for the files of the fixture
    int exit;
};

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.args;
}

class CliJson : public test::CliFixture, public testing::WithParamInterface<CommandCase> {
  protected:
    // args with the fixture's files in place of {rom}, {bad} and {big}.
    std::string Args(std::string args) {
        const std::pair<const char*, std::string> files[] = {
            {"{rom}", Write("rom.hex", ":0400100001020304E2\n:00000001FF\n")},
            {"{bad}", Write("bad.hex", ":0400100001020304E3\n")},
            {"{big}", Write("big.hex", ":0400000001020304F2\n:0408000001020304EA\n")}};
        for (const auto& [mark, path] : files) {
            for (std::size_t at; (at = args.find(mark)) != std::string::npos;) {
                args.replace(at, std::string(mark).size(), ShellQuote(path));
            }
        }
        return args;
    }
};

// Each command's JSON is the text's lines one object each, its stderr the
// text's, its exit status the text's, and its last object the result.
TEST_P(CliJson, IsTheTextAsObjects) {
    const CommandCase& c = GetParam();
    const std::string args = Args(c.args);
    const auto text = Cli(args);
    const auto json = Cli(args + " --json");
    EXPECT_EQ(text.exitCode, c.exit) << text.err;
    EXPECT_EQ(json.exitCode, c.exit) << json.err;
    EXPECT_EQ(WithoutTimes(json.err), WithoutTimes(text.err));

    const Strings objects = test::JsonLines(json.out, json.exitCode);
    ASSERT_FALSE(objects.empty());
    Strings said; // every object but the progress and the results
    for (const std::string& object : objects) {
        if (object.find("\"type\": \"progress\"") == std::string::npos &&
            object.find("\"type\": \"result\"") == std::string::npos) {
            said.push_back(object);
        }
    }
    // A line or warning as the text prints it: a box's after its port.
    Strings expected;
    for (const std::string& object : said) {
        const bool line = object.find("\"type\": \"line\"") != std::string::npos ||
                          object.find("\"type\": \"warning\"") != std::string::npos;
        const std::string port = PortOf(object);
        expected.push_back(
            line ? WithoutTimes(port.empty() ? TextOf(object) : port + ": " + TextOf(object)) : "");
    }
    Strings lines;
    for (const std::string& line : test::Lines(text.out)) {
        lines.push_back(WithoutTimes(line));
    }
    ASSERT_EQ(expected.size(), lines.size()) << text.out << "\n" << json.out;
    if (std::string(c.name).starts_with("Split")) { // the boxes' lines interleave
        std::sort(expected.begin(), expected.end());
        std::sort(lines.begin(), lines.end());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!expected[i].empty()) {
            EXPECT_EQ(expected[i], lines[i]);
        }
    }
    const std::string result = objects.back();
    EXPECT_NE(result.find("\"exit\": " + std::to_string(c.exit)), std::string::npos) << result;
    if (c.exit != 0) {
        // The message is the failure line's words, the last line on stderr.
        const Strings errors = test::Lines(json.err);
        ASSERT_FALSE(errors.empty());
        const std::string last = errors.back().substr(std::string("marbek-cli: ").size());
        EXPECT_NE(result.find("\"message\": " + Quoted(last)), std::string::npos) << result << "\n"
                                                                                  << last;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliJson,
    testing::Values(
        CommandCase{"Load", "load {rom}", 0},
        CommandCase{"Dump", "load --dump --type 2716 {rom}", 0},
        CommandCase{"Lanes", "load --split 2 --type 27256 {rom}", 0},
        CommandCase{"NoFile", "load nowhere.hex", 1}, CommandCase{"BadRecord", "load {bad}", 1},
        CommandCase{"OverCapacity", "load --type 2716 {big}", 1},
        CommandCase{"Info", "info {rom}", 0},
        CommandCase{"InfoChecksum", "info --checksum neg8@0x7FF --type 2716 {rom}", 0},
        CommandCase{"InfoLane", "info --split 2 --lane 1 --type 27256 {rom}", 0},
        CommandCase{"InfoBad", "info {bad}", 1}, CommandCase{"Ports", "ports", 0},
        CommandCase{"PortsPlain", "ports --plain", 0}, CommandCase{"Test", "test --simulator", 0},
        CommandCase{"Reset", "reset --simulator", 0},
        CommandCase{"Send", "send --simulator --reset 10 --log {rom}", 0},
        CommandCase{"SendBad", "send --simulator {bad}", 1},
        CommandCase{"SendNoPort", "send --port /nonexistent/ttyUSB9 {rom}", 1},
        CommandCase{"Split", "send --simulator --split 2 --type 27256 {rom}", 0},
        CommandCase{"SplitOnePort", "send --split 2 --type 27256 --port /nonexistent/a {rom}", 2},
        CommandCase{"Switch", "switch 2 --simulator --reset 50", 0},
        CommandCase{"UnknownCommand", "frob", 2}, CommandCase{"NoFileGiven", "load", 2},
        CommandCase{"BadType", "load --type 9999 {rom}", 2},
        CommandCase{"BadOption", "test --simulator --bogus", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliJson, SummaryLinesAreFields) {
    const std::string rom = ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n"));
    const Strings send = test::JsonLines(Cli("send --json --simulator --verify " + rom).out, 0);
    ASSERT_FALSE(send.empty());
    for (const char* field :
         {"\"ok\": true", "\"command\": \"send\"", "\"bytes\": 4", "\"crc16\": \"0x0FA1\"",
          "\"port\": \"ORBA simulator\"", "\"verified\": true", "\"seconds\": "}) {
        EXPECT_NE(send.back().find(field), std::string::npos) << field << " in " << send.back();
    }
    const Strings progress = OfType(send, "progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_NE(progress.back().find("\"bytes\": 4, \"percent\": 100"), std::string::npos);

    const Strings sw = test::JsonLines(Cli("switch 2 --json --simulator --reset 50").out, 0);
    ASSERT_FALSE(sw.empty());
    EXPECT_NE(sw.back().find("\"half\": 2"), std::string::npos) << sw.back();
    EXPECT_NE(sw.back().find("\"reset_ms\": 50"), std::string::npos) << sw.back();

    const Strings info = test::JsonLines(Cli("info --json --type 2716 " + rom).out, 0);
    EXPECT_EQ(OfType(info, "range"),
              Strings{R"({"bytes": 4, "first": "0x0010", "last": "0x0013", "type": "range"})"});
    const Strings sums = OfType(info, "checksum");
    ASSERT_EQ(sums.size(), 2U);
    EXPECT_NE(sums[0].find("\"of\": \"send span\""), std::string::npos) << sums[0];
    EXPECT_NE(sums[1].find("\"eprom\": \"2716\""), std::string::npos) << sums[1];
    EXPECT_NE(sums[1].find("\"crc32\": \"0x"), std::string::npos) << sums[1];
}

// Every box's objects carry its port and lane; each box ends with a result
// of its own before the command's.
TEST_F(CliJson, SplitBoxesAreTagged) {
    const std::string rom = ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n"));
    const Strings objects =
        test::JsonLines(Cli("send --json --simulator --split 2 --type 27256 " + rom).out, 0);
    ASSERT_FALSE(objects.empty());
    const Strings results = OfType(objects, "result");
    ASSERT_EQ(results.size(), 3U);
    EXPECT_NE(results[0].find("\"lane\": 0, \"ok\": true, \"port\": \"sim0\""), std::string::npos);
    EXPECT_NE(results[1].find("\"lane\": 1, \"ok\": true, \"port\": \"sim1\""), std::string::npos);
    EXPECT_EQ(results[2].find("\"lane\""), std::string::npos) << results[2];
    bool afterLoad = false;
    for (const std::string& object : objects) {
        afterLoad = afterLoad || object.find("Date emulation") != std::string::npos;
        if (afterLoad && object != objects.back()) {
            EXPECT_NE(object.find("\"lane\": "), std::string::npos) << object;
            EXPECT_NE(object.find("\"port\": \"sim"), std::string::npos) << object;
        }
    }
}

// Boxes that fail each end with a failed result; which box fails first,
// and so which is cancelled for the other, is a race.
TEST_F(CliJson, SplitBoxesThatFail) {
    const std::string rom = ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n"));
    const auto run =
        Cli("send --json --split 2 --type 27256 --port /nonexistent/a,/nonexistent/b " + rom);
    EXPECT_EQ(run.exitCode, 1);
    const Strings results = OfType(test::JsonLines(run.out, 1), "result");
    ASSERT_EQ(results.size(), 3U) << run.out;
    for (std::size_t lane = 0; lane < 2; ++lane) {
        EXPECT_NE(results[lane].find("\"lane\": " + std::to_string(lane) + ", "), std::string::npos)
            << results[lane];
        EXPECT_NE(results[lane].find("\"ok\": false"), std::string::npos) << results[lane];
        EXPECT_NE(results[lane].find("\"message\": \"send to /nonexistent/"), std::string::npos)
            << results[lane];
    }
    EXPECT_NE(results[2].find("no box was started"), std::string::npos) << results[2];
}

// A file name with control characters and bytes that are not UTF-8 stays
// one valid line: the bytes become U+FFFD.
TEST_F(CliJson, OutsideTextStaysOneValidLine) {
    const std::string name = "r\xff\xc3(o\tm\x1b\x7f\"\\.hex";
    const std::string rom = ShellQuote(Write(name, ":0400100001020304E2\n:00000001FF\n"));
    const auto run = Cli("load --json " + rom);
    EXPECT_EQ(test::Lines(run.out).size(), 5U) << run.out;
    const Strings objects = test::JsonLines(run.out, 0);
    ASSERT_FALSE(objects.empty());
    EXPECT_NE(objects.back().find(R"("file": "r\ufffd\ufffd(o\tm\u001b\u007f\"\\.hex")"),
              std::string::npos)
        << objects.back();
}

// Quiet leaves the lines and the progress out, never a warning or the result.
TEST_F(CliJson, QuietKeepsWarningsAndTheResult) {
    const std::string big =
        ShellQuote(Write("big.hex", ":0400000001020304F2\n:0408000001020304EA\n"));
    const Strings objects =
        test::JsonLines(Cli("send --json -q --simulator --type 2716 " + big).out, 0);
    ASSERT_EQ(objects.size(), 4U);
    EXPECT_EQ(OfType(objects, "warning").size(), 3U);
    EXPECT_NE(objects[0].find("2052 bytes do not fit the 2716's 2048"), std::string::npos)
        << objects[0];
}

// A variable that stands in for an option is read after parsing; its fault
// is a usage error, with a result too.
TEST_F(CliJson, UsageErrorOfAVariable) {
    const std::string rom = ShellQuote(Write("rom.hex", ":0400100001020304E2\n:00000001FF\n"));
    const auto run = CliWithEnv("MARBEK_TYPE=9999", "load --json " + rom);
    EXPECT_EQ(run.exitCode, 2);
    const Strings objects = test::JsonLines(run.out, 2);
    ASSERT_EQ(objects.size(), 1U);
    EXPECT_NE(objects[0].find("\"command\": \"load\""), std::string::npos) << objects[0];
    EXPECT_NE(objects[0].find("MARBEK_TYPE"), std::string::npos) << objects[0];
}

} // namespace
} // namespace marbek
