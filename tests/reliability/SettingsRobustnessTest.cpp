// Settings files that cannot be read as such, beyond those tests/core/
// SettingsTest.cpp holds (a directory, binary blobs, duplicate sections and
// keys, values beyond 32 bits): a file without read permission, a FIFO, a
// device, a symbolic link loop. Each read fails at once with the defaults of
// the failure path and the selector index kept, and a write that would lose
// the file's content is refused. And a file the fuzzer found that each write
// made longer.
#include "Unprivileged.h"
#include "app/SettingsFile.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace marbek {
namespace {

namespace fs = std::filesystem;

constexpr int kSelector = 2;

// What the failure path leaves: the defaults, the selector index as it was.
bool FailedWithDefaults(const SettingsValues& values, const sMemory& mem1, const sMemory& mem2) {
    sMemory defaults;
    ApplyDefaultOptions(defaults);
    const auto same = [&defaults](const sMemory& r) {
        return r.FileName.empty() && r.EpromType == defaults.EpromType && r.Verify == 0 &&
               r.LogFile == 0 && r.Reset == 0 && r.ResetTime == defaults.ResetTime &&
               r.MirReset == 0 && r.MirResetTime == defaults.MirResetTime && r.MirLog == 0;
    };
    return values.box == kSelector && same(mem1) && same(mem2);
}

// A record with every option away from its default.
sMemory Scribbled() {
    sMemory r;
    r.FileName = "/old.hex";
    r.EpromType = 6;
    r.Verify = 1;
    r.ResetTime = 7;
    r.MirLog = 1;
    return r;
}

class SettingsHostile : public testing::Test {
  protected:
    // Reads path on another thread so that a read that blocks fails the test
    // instead of hanging it; the FIFO's other end is opened to free it.
    bool ReadWithin5s(const std::string& path) {
        auto read = std::async(std::launch::async,
                               [&] { return ReadSettings(path, values, mem1, mem2).read; });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "reading " << path << " blocked";
            ::close(::open(path.c_str(), O_WRONLY));
        }
        return read.get();
    }

    test::TempDir dir;
    std::string path = dir.File("marbek.INI");
    SettingsValues values{kSelector};
    sMemory mem1 = Scribbled();
    sMemory mem2 = Scribbled();
};

TEST_F(SettingsHostile, FifoFailsAtOnce) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(ReadWithin5s(path));
    EXPECT_TRUE(FailedWithDefaults(values, mem1, mem2));
    EXPECT_FALSE(WriteSettings(path, values, mem1, mem2));
    EXPECT_TRUE(fs::is_fifo(path)) << "the FIFO was replaced";
}

TEST_F(SettingsHostile, DeviceFailsAtOnce) {
    // /dev/zero never ends: a reader that took it would fill memory forever.
    EXPECT_FALSE(ReadWithin5s("/dev/zero"));
    EXPECT_TRUE(FailedWithDefaults(values, mem1, mem2));
}

TEST_F(SettingsHostile, SymbolicLinkLoopFails) {
    fs::create_symlink(dir.File("b.INI"), path);
    fs::create_symlink(path, dir.File("b.INI"));
    EXPECT_FALSE(ReadSettings(path, values, mem1, mem2).read);
    EXPECT_TRUE(FailedWithDefaults(values, mem1, mem2));
    EXPECT_FALSE(WriteSettings(path, values, mem1, mem2));
    EXPECT_TRUE(fs::is_symlink(path));
}

// Tests run as root, who reads any file: the read and the write run in a
// child process that has become the user nobody (see RunUnprivileged).
TEST_F(SettingsHostile, FileWithoutReadPermissionFailsAndIsKept) {
    const std::string content = "[System]\nBox=1\n[Memory1]\nMem1Verify=1\n";
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    test::WriteText(path, content);
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0); // writable, not readable

    // 1: the read failed with the defaults; 2: and the write was refused too.
    const auto outcome = test::RunUnprivileged([&] {
        if (ReadSettings(path, values, mem1, mem2).read ||
            !FailedWithDefaults(values, mem1, mem2)) {
            return 0;
        }
        return WriteSettings(path, values, mem1, mem2) ? 1 : 2;
    });
    ASSERT_TRUE(outcome.has_value()) << "cannot run as an unprivileged user";
    EXPECT_EQ(*outcome, 2);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(test::ReadText(path), content) << "an unreadable file was overwritten";
}

// Files the settings fuzzer found that each write made one line longer (the
// window writes the file at every close, so it grew without bound and the
// keys in the damaged part were mangled). Whatever the reader makes of such
// a file, writing what it read must not change the file again.
struct GrowingCase {
    const char* name;
    const char* text;
};

void PrintTo(const GrowingCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsRewrite : public SettingsHostile, public testing::WithParamInterface<GrowingCase> {};

TEST_P(SettingsRewrite, IsStableAfterTheFirstWrite) {
    test::WriteText(path, GetParam().text);
    std::vector<std::string> files;
    for (int round = 0; round < 3; ++round) {
        (void)ReadSettings(path, values, mem1, mem2);
        (void)WriteSettings(path, values, mem1, mem2);
        files.push_back(test::ReadText(path));
    }
    EXPECT_EQ(files[2], files[1]) << "before:\n" << files[1] << "\nafter:\n" << files[2];
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRewrite,
    testing::Values(
        // SimpleIni skips "[Window" but keeps its text as the name of the
        // section for the keys after it: a name with a line break in it.
        GrowingCase{"SectionLineWithoutItsBracket",
                    "[System]\nBox=1\n[Window\nLeft=10\n[Memory1]\nMem1Verify=1\n"},
        // SimpleIni ends a line at a lone CR; the comments kept after the
        // last entry were split at LF only, so "; note\rLeft=1" was a comment
        // to be kept and a key as well.
        GrowingCase{"CommentThenLoneCr", "[System]\r\nBox=1\r\n; note\rLeft=1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek
