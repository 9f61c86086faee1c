// `marbek-cli send --watch` against orba-sim on a real pseudo-terminal: the
// file is rewritten the ways build tools and editors do it (also behind
// symbolic links), and the box's SRAM shows which images arrived.
#include "core/Crc16.h"
#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <thread>
#include <unistd.h>

namespace marbek {
namespace {

using test::Bytes;
using test::ShellQuote;

// An image written at a place of its own in the box, so that the SRAM tells
// every image that arrived apart.
struct Image {
    std::uint32_t start;
    Bytes bytes;

    [[nodiscard]] std::string CrcOkLine() const {
        return "CRC16: " + test::HexWord(Crc16Of(bytes)) + " ok";
    }
};

Image MakeImage(std::uint32_t seed, std::uint32_t start) {
    return {start, test::RandomBytes(seed, 256)};
}

class Watch : public testing::Test {
  protected:
    void SetUp() override {
        // No verify delay: the watcher verifies every send, and the box's
        // wait for it would only slow the test.
        box = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            MARBEK_ORBA_SIM, "--verify-delay", "0", "--sram-out", dir.File("sram.bin")});
        device = box->ReadLine();
    }

    // The record text of an image as srec_cat writes it in format
    // ("-intel", "-motorola").
    std::string RecordText(const Image& image, const std::string& format) {
        test::WriteBytes(dir.File("srec_cat-input.bin"), image.bytes);
        const auto run =
            test::RunCommand("srec_cat " + ShellQuote(dir.File("srec_cat-input.bin")) +
                             " -binary -offset " + std::to_string(image.start) + " -o - " + format);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    // The Intel HEX text of an image.
    std::string HexText(const Image& image) { return RecordText(image, "-intel"); }

    void WriteInPlace(const std::string& text) { test::WriteText(file, text); }

    // Writes a new file beside it and renames it over the watched one.
    void ReplaceByRename(const std::string& text) {
        test::WriteText(dir.File("image.hex.tmp"), text);
        std::filesystem::rename(dir.File("image.hex.tmp"), file);
    }

    // Writes the file with first, starts watching it and reads its send.
    void StartWithSent(const Image& first, const std::vector<std::string>& extra = {}) {
        WriteInPlace(HexText(first));
        StartWatching(extra);
        ExpectSent(first);
    }

    // extra: more options of the send (--settle MS).
    void StartWatching(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> command{MARBEK_CLI, "send", "--verify",
                                         "--port",   device, "--watch"};
        command.insert(command.end(), extra.begin(), extra.end());
        command.push_back(file);
        watcher = std::make_unique<test::ChildProcess>(command, test::ErrorOutput::Capture);
    }

    // Reads the watcher's lines up to `until` (or, with `start`, one that
    // begins with it); returns them all.
    std::vector<std::string> ReadThrough(const std::string& until, bool start = false) {
        std::vector<std::string> lines;
        do {
            lines.push_back(watcher->ReadLine(20000));
        } while (start ? !lines.back().starts_with(until) : lines.back() != until);
        return lines;
    }

    // Reads the lines of a load that is not sent: what the watcher printed
    // on stdout before it said so on stderr.
    std::vector<std::string> ReadUnsentLoad(const std::string& reason) {
        std::string said;
        do {
            said = watcher->ReadErrorLine(20000);
        } while (said.find("not sent") == std::string::npos);
        EXPECT_EQ(said, "marbek-cli: " + FileName() + reason);
        return ReadThrough("Bytes loaded: ", true);
    }

    [[nodiscard]] std::string FileName() const {
        return std::filesystem::path(file).filename().string();
    }

    // Reads one whole send and checks that the box took this image.
    void ExpectSent(const Image& image) {
        const auto lines = ReadThrough("End Data transfer");
        std::string said;
        for (const std::string& line : lines) {
            said += line + '\n';
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), image.CrcOkLine()), lines.end())
            << "the send that followed was not of the image at " << image.start << ":\n"
            << said;
    }

    // The next send must announce the change first: a load that went out
    // before it would stand in between.
    void ExpectChangeAndSent(const Image& image) {
        const std::string announced = watcher->ReadLine(20000);
        EXPECT_NE(announced.find(FileName() + " changed: sending"), std::string::npos) << announced;
        ExpectSent(image);
    }

    // Ends the watcher with Ctrl-C, then the box; returns half 1 of its SRAM.
    // What the watcher says on stderr from here on goes to unreadErrors.
    Bytes StopAll() {
        EXPECT_EQ(watcher->Stop(SIGINT), 0) << "Ctrl-C must end watching with status 0";
        unreadErrors = watcher->ReadErrorsToEnd();
        EXPECT_EQ(box->Stop(SIGTERM), 0);
        return test::ReadBytes(dir.File("sram.bin"));
    }

    static void ExpectInSram(const Bytes& sram, const Image& image) {
        ASSERT_GE(sram.size(), image.start + image.bytes.size());
        EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), sram.begin() + image.start))
            << "the image at " << image.start << " is not in the box";
    }

    test::TempDir dir;
    std::string file = dir.File("image.hex");
    std::string device;
    std::unique_ptr<test::ChildProcess> box;
    std::unique_ptr<test::ChildProcess> watcher;
    std::string unreadErrors;
};

TEST_F(Watch, SendsEachRewriteInPlaceOrByRename) {
    const Image first = MakeImage(1, 0x0000);
    const Image rewritten = MakeImage(2, 0x1000);
    const Image renamed = MakeImage(3, 0x2000);
    const Image again = MakeImage(4, 0x3000);
    WriteInPlace(HexText(first));
    StartWatching();
    ExpectSent(first);

    WriteInPlace(HexText(rewritten));
    ExpectChangeAndSent(rewritten);
    ReplaceByRename(HexText(renamed));
    ExpectChangeAndSent(renamed);
    WriteInPlace(HexText(again));
    ExpectChangeAndSent(again);

    const Bytes sram = StopAll();
    for (const Image& image : {first, rewritten, renamed, again}) {
        ExpectInSram(sram, image);
    }
}

// A build tool that makes its output in a new folder and renames it into
// place (`mv out out.old; mv out.new out`): the watch follows the path, and
// the new folder's file is sent.
TEST_F(Watch, FollowsAFolderReplacedByRename) {
    std::filesystem::create_directory(dir.File("out"));
    file = dir.File("out/image.hex");
    const Image first = MakeImage(5, 0x0000);
    const Image second = MakeImage(6, 0x0200);
    StartWithSent(first);
    std::filesystem::create_directory(dir.File("out.new"));
    test::WriteText(dir.File("out.new/image.hex"), HexText(second));
    const auto moved = test::RunCommand("cd " + ShellQuote(dir.Path().string()) +
                                        " && mv out out.old && mv out.new out");
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    ExpectChangeAndSent(second);
    const Bytes sram = StopAll();
    ExpectInSram(sram, first);
    ExpectInSram(sram, second);
}

TEST_F(Watch, WaitsUntilAHalfWrittenFileIsComplete) {
    const Image first = MakeImage(5, 0x0000);
    const Image slow = MakeImage(6, 0x4000);
    const Image next = MakeImage(7, 0x5000);
    WriteInPlace(HexText(first));
    StartWatching();
    ExpectSent(first);

    // Half the records, a pause well inside the settle time, then the rest:
    // the first half alone would load fine and must still not be sent.
    const std::string text = HexText(slow);
    const std::size_t cut = text.find('\n', text.size() / 2) + 1;
    WriteInPlace(text.substr(0, cut));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        out << text.substr(cut);
    }
    ExpectChangeAndSent(slow);
    // Had the half been sent, this would be the complete file's send instead.
    WriteInPlace(HexText(next));
    ExpectChangeAndSent(next);

    ExpectInSram(StopAll(), slow);
}

TEST_F(Watch, ReportsACorruptFileAndTheBoxKeepsTheLastGoodImage) {
    const Image good = MakeImage(8, 0x0100);
    const Image other = MakeImage(9, 0x0100);
    WriteInPlace(HexText(good));
    StartWatching();
    ExpectSent(good);

    // The same place with other bytes, and a wrong checksum in line 3.
    std::string corrupt = HexText(other);
    const std::size_t line3 = corrupt.find('\n', corrupt.find('\n') + 1) + 1;
    const std::size_t checksum = corrupt.find('\n', line3) - 1;
    corrupt[checksum] = corrupt[checksum] == '0' ? '1' : '0';
    WriteInPlace(corrupt);
    const auto lines = ReadThrough("Bad record in line 3");
    EXPECT_NE(lines.front().find("changed: sending"), std::string::npos);

    ExpectInSram(StopAll(), good);
}

// Each rewrite gets the checksum anew, and each send covers the whole ROM:
// nothing of the image before is left in the box to spoil the sum.
TEST_F(Watch, WritesTheChecksumIntoEachRewrite) {
    const Image first = MakeImage(20, 0x0000);
    const Image moved = MakeImage(21, 0x0100);
    WriteInPlace(HexText(first));
    StartWatching({"--type", "2764", "--checksum", "neg8@0x1FFF"});
    const auto isChecksumLine = [](const std::string& line) {
        return line.starts_with("Checksum neg8 0x") &&
               line.ends_with(" written at 0x1FFF (over 0x0000-0x1FFE)");
    };
    const auto firstSend = ReadThrough("End Data transfer");
    EXPECT_EQ(std::count_if(firstSend.begin(), firstSend.end(), isChecksumLine), 1);
    WriteInPlace(HexText(moved));
    const auto secondSend = ReadThrough("End Data transfer");
    EXPECT_NE(secondSend.front().find("changed: sending"), std::string::npos);
    EXPECT_EQ(std::count_if(secondSend.begin(), secondSend.end(), isChecksumLine), 1);

    const Bytes sram = StopAll();
    ASSERT_GE(sram.size(), 8192U);
    ExpectInSram(sram, moved);
    EXPECT_TRUE(std::all_of(sram.begin(), sram.begin() + 0x100, [](std::uint8_t b) {
        return b == 0xFF;
    })) << "the first image's bytes were sent over as gaps";
    unsigned sum = 0;
    for (std::size_t i = 0; i < 8192; ++i) {
        sum += sram[i];
    }
    EXPECT_EQ(sum & 0xFFU, 0U);
}

// A file beside the watched one that changes all the time (a console log
// captured into the project folder) must not keep the change from settling.
TEST_F(Watch, ABusyNeighbourDoesNotHoldTheChangeBack) {
    const Image first = MakeImage(22, 0x0000);
    const Image changed = MakeImage(23, 0x1000);
    StartWithSent(first);

    std::atomic<bool> writing{true};
    std::thread neighbour([&] {
        for (int line = 0; writing; ++line) {
            std::ofstream(dir.File("console.log"), std::ios::app) << "line " << line << '\n';
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    WriteInPlace(HexText(changed));
    ExpectChangeAndSent(changed);
    writing = false;
    neighbour.join();

    ExpectInSram(StopAll(), changed);
}

// A writer that rewrites the file in place in two halves with a pause in
// between: in the pause, the file holds a new first half and the old end
// record, and loads well. It must go out only whole, when the pause is
// shorter than the settle time (the default one, or one made longer for a
// slow writer).
struct PausedWriter {
    const char* name;
    int pauseMs;
    std::vector<std::string> settle; // the option, when not the default
};

void PrintTo(const PausedWriter& writer, std::ostream* out) {
    *out << writer.name;
}

class WatchPausedWriter : public Watch, public testing::WithParamInterface<PausedWriter> {};

TEST_P(WatchPausedWriter, SendsOnlyTheWholeRewrite) {
    const Image first = MakeImage(24, 0x0800);
    const Image second = MakeImage(25, 0x0800); // the same records, other bytes
    const Image third = MakeImage(26, 0x0800);
    StartWithSent(first, GetParam().settle);

    const std::string text = HexText(second);
    ASSERT_EQ(text.size(), HexText(first).size());
    const std::size_t cut = text.find('\n', text.size() / 2) + 1;
    {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out << text.substr(0, cut) << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().pauseMs));
        out << text.substr(cut);
    }
    ExpectChangeAndSent(second);
    // Had the mixed file gone out, this would be the whole file's send instead.
    WriteInPlace(HexText(third));
    ExpectChangeAndSent(third);

    ExpectInSram(StopAll(), third);
}

INSTANTIATE_TEST_SUITE_P(Pauses, WatchPausedWriter,
                         testing::Values(PausedWriter{"ShortPauseDefaultSettle", 150, {}},
                                         PausedWriter{
                                             "LongPauseLongerSettle", 800, {"--settle", "2000"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A record file whose writer pauses for longer than the settle time before
// its end record: the first part loads well, and still must not go out.
struct RecordFormat {
    const char* name;
    const char* extension;
    const char* srecCatFormat;
};

void PrintTo(const RecordFormat& format, std::ostream* out) {
    *out << format.name;
}

class WatchRecordFile : public Watch, public testing::WithParamInterface<RecordFormat> {};

TEST_P(WatchRecordFile, SendsNothingBeforeTheEndRecord) {
    file = dir.File(std::string("image") + GetParam().extension);
    const Image first = MakeImage(10, 0x0000);
    const Image paused = MakeImage(11, 0x6000);
    WriteInPlace(RecordText(first, GetParam().srecCatFormat));
    StartWatching();
    ExpectSent(first);

    const std::string text = RecordText(paused, GetParam().srecCatFormat);
    const std::size_t cut = text.find('\n', text.size() / 2) + 1;
    WriteInPlace(text.substr(0, cut));
    const auto lines = ReadUnsentLoad(" has no end record yet: not sent");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "result 3"), lines.end())
        << "the first part alone must load well";
    EXPECT_EQ(watcher->ReadLine(20000),
              "Warning: " + FileName() + " has no end record: it may be cut short");
    {
        std::ofstream out(file, std::ios::app | std::ios::binary);
        out << text.substr(cut);
    }
    ExpectChangeAndSent(paused);

    ExpectInSram(StopAll(), paused);
    EXPECT_EQ(unreadErrors.find("not sent"), std::string::npos)
        << "said more than once per change: " << unreadErrors;
}

INSTANTIATE_TEST_SUITE_P(Formats, WatchRecordFile,
                         testing::Values(RecordFormat{"IntelHex", ".hex", "-intel"},
                                         // srec_cat writes the S9 record only
                                         // when it knows a start address.
                                         RecordFormat{"Srecord", ".s19",
                                                      "-motorola -execution-start-address 0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty binary file, at the start or emptied later, would start the
// emulation on whatever the SRAM held.
TEST_F(Watch, SendsNoEmptyBinaryFile) {
    file = dir.File("image.bin");
    const Image first = MakeImage(12, 0x0000);
    const Image second = MakeImage(13, 0x0000);
    test::WriteBytes(file, {});
    StartWatching();
    ReadUnsentLoad(" is empty: not sent");

    test::WriteBytes(file, first.bytes);
    ExpectChangeAndSent(first);
    test::WriteBytes(file, {});
    ReadUnsentLoad(" is empty: not sent");
    test::WriteBytes(file, second.bytes);
    ExpectChangeAndSent(second);

    ExpectInSram(StopAll(), second);
    EXPECT_EQ(unreadErrors.find("not sent"), std::string::npos) << unreadErrors;
}

// FILE reached through a symbolic link (paths in the test's folder; the
// link's target is relative to the link, as `ln -s` writes it).
enum class LinkChange {
    RewriteTarget, // the file the link leads to is written anew
    Repoint,       // `ln -sfn` points the link into build2/
    RemakeFolder,  // build1/ is removed and made again, as a clean build does
};

struct LinkCase {
    const char* name;
    const char* file;   // FILE
    const char* link;   // the link on the way
    const char* target; // where it leads at first: into build1/
    LinkChange change;
    const char* repointedTo = nullptr; // for LinkChange::Repoint: into build2/
};

void PrintTo(const LinkCase& link, std::ostream* out) {
    *out << link.name;
}

class WatchLink : public Watch, public testing::WithParamInterface<LinkCase> {
  protected:
    // Makes the change with image as its new content; returns the file
    // that FILE leads to then.
    std::string Change(const LinkCase& link, const Image& image) {
        if (link.change == LinkChange::Repoint) {
            test::WriteText(dir.File("build2/image.hex"), HexText(image));
            const auto run = test::RunCommand("ln -sfn " + ShellQuote(link.repointedTo) + " " +
                                              ShellQuote(dir.File(link.link)));
            EXPECT_EQ(run.exitCode, 0) << run.err;
            return dir.File("build2/image.hex");
        }
        if (link.change == LinkChange::RemakeFolder) {
            std::filesystem::remove_all(dir.File("build1"));
            std::filesystem::create_directory(dir.File("build1"));
        }
        test::WriteText(dir.File("build1/image.hex"), HexText(image));
        return dir.File("build1/image.hex");
    }
};

TEST_P(WatchLink, SendsWhatTheLinkLeadsTo) {
    const LinkCase& link = GetParam();
    for (const char* folder : {"project", "build1", "build2"}) {
        std::filesystem::create_directory(dir.File(folder));
    }
    const Image first = MakeImage(14, 0x0000);
    const Image second = MakeImage(15, 0x1000);
    const Image third = MakeImage(16, 0x2000);
    test::WriteText(dir.File("build1/image.hex"), HexText(first));
    std::filesystem::create_symlink(link.target, dir.File(link.link));
    file = dir.File(link.file);
    StartWatching();
    ExpectSent(first);

    const std::string lastFile = Change(link, second);
    ExpectChangeAndSent(second);
    // The watch has followed: a change of the file FILE now leads to counts.
    test::WriteText(lastFile, HexText(third));
    ExpectChangeAndSent(third);

    const Bytes sram = StopAll();
    ExpectInSram(sram, second);
    ExpectInSram(sram, third);
}

INSTANTIATE_TEST_SUITE_P(
    Links, WatchLink,
    testing::Values(LinkCase{"TargetRewritten", "project/image.hex", "project/image.hex",
                             "../build1/image.hex", LinkChange::RewriteTarget},
                    LinkCase{"LinkRepointed", "project/image.hex", "project/image.hex",
                             "../build1/image.hex", LinkChange::Repoint, "../build2/image.hex"},
                    LinkCase{"FolderLinkRepointed", "project/build/image.hex", "project/build",
                             "../build1", LinkChange::Repoint, "../build2"},
                    LinkCase{"TargetFolderRemade", "project/image.hex", "project/image.hex",
                             "../build1/image.hex", LinkChange::RemakeFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl-C during a send of the watch stops that send at its next step and
// says so at once, even while the box verifies (a wait of seconds that no
// step ends early); the watch then ends with status 0, and the box was not
// started on the stopped image.
TEST(WatchSignals, CtrlCStopsTheRunningSendAndSaysSoAtOnce) {
    test::TempDir dir;
    test::ChildProcess box(
        {MARBEK_ORBA_SIM, "--verify-delay", "4000", "--transcript-out", dir.File("wire.txt")});
    const std::string device = box.ReadLine();
    const std::string file = dir.File("image.bin");
    test::WriteBytes(file, test::RandomBytes(21, 4096));
    test::ChildProcess watcher({MARBEK_CLI, "send", "--verify", "--port", device, "--watch", file},
                               test::ErrorOutput::Capture);
    for (std::string line; line != "Verfiy Data start";) {
        line = watcher.ReadLine(10000);
    }
    const auto asked = std::chrono::steady_clock::now();
    ::kill(watcher.Pid(), SIGINT);
    EXPECT_EQ(watcher.ReadErrorLine(10000),
              "marbek-cli: stopping the send; the watch ends after it (again: at once)");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2))
        << "said only when the verify was over";
    std::vector<std::string> rest;
    for (std::string line; line != "End Data transfer";) {
        line = watcher.ReadLine(10000);
        rest.push_back(line);
    }
    EXPECT_NE(std::find(rest.begin(), rest.end(), "Transfer cancelled"), rest.end());
    EXPECT_EQ(watcher.ReadErrorLine(5000), "marbek-cli: send cancelled");
    EXPECT_EQ(watcher.Stop(0, 10000), 0) << "a watch ended by Ctrl-C ends with status 0";
    EXPECT_EQ(box.Stop(SIGTERM), 0);
    EXPECT_EQ(test::ReadText(dir.File("wire.txt")).find('J'), std::string::npos);
}

} // namespace
} // namespace marbek
