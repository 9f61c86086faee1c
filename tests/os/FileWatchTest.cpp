// The change notification of one file, against real writes, renames,
// deletions and folders in a temporary folder. Every wait is bounded: an
// expected event ends it at once, an expected quiet lasts kQuietMs.
#include "os/FileWatch.h"

#include "os/posix/Waitable.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace marbek::os {

void PrintTo(FileWatch::Wake wake, std::ostream* out) {
    constexpr const char* kNames[] = {"Stop", "FileEvent", "Quiet"};
    *out << kNames[static_cast<int>(wake)];
}

namespace {

namespace fs = std::filesystem;

constexpr int kEventMs = 5000; // far beyond what an event takes, for a loaded machine
constexpr int kQuietMs = 150;  // long enough for an event that was coming to arrive

// A pipe whose read end serves as the stop handle.
class StopPipe {
  public:
    StopPipe() {
        if (::pipe(fds_) != 0) {
            throw std::runtime_error("pipe failed");
        }
    }
    ~StopPipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    StopPipe(const StopPipe&) = delete;
    StopPipe& operator=(const StopPipe&) = delete;

    [[nodiscard]] Waitable Handle() const noexcept { return Waitable::Native::FromFd(fds_[0]); }
    void Signal() const { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }

  private:
    int fds_[2] = {-1, -1};
};

class Watched : public testing::Test {
  protected:
    Watched() { fs::create_directory(folder); }

    // What the watch sees of everything done so far: the events of one step
    // are all queued by the time the step's calls have returned.
    FileWatch::Wake Next(int timeoutMs = kEventMs) {
        const Result<FileWatch::Wake> wake = watch->Wait(stop.Handle(), timeoutMs);
        EXPECT_TRUE(wake) << wake.Why();
        return wake ? *wake : FileWatch::Wake::Stop;
    }
    // Whether the pending events concerned the file.
    bool Took() {
        const Result<bool> concerned = watch->TakeEvents();
        EXPECT_TRUE(concerned) << concerned.Why();
        return concerned && *concerned;
    }
    // The step concerned the file, and nothing of it is left for the next.
    void ExpectEvent(const char* step) {
        EXPECT_EQ(Next(), FileWatch::Wake::FileEvent) << step;
        EXPECT_EQ(Next(kQuietMs), FileWatch::Wake::Quiet) << "after " << step;
    }
    void ExpectQuiet(const char* step) {
        EXPECT_EQ(Next(kQuietMs), FileWatch::Wake::Quiet) << step;
    }
    void Start() {
        Result<FileWatch> started = FileWatch::Start(path);
        ASSERT_TRUE(started) << started.Why();
        watch = std::make_unique<FileWatch>(std::move(*started));
    }

    test::TempDir dir;
    fs::path folder = dir.Path() / "out";
    std::string path = (folder / "image.bin").string();
    StopPipe stop;
    std::unique_ptr<FileWatch> watch;
};

TEST_F(Watched, SeesEveryWayAFileIsRewritten) {
    test::WriteText(path, "one");
    Start();
    ExpectQuiet("nothing done yet");

    test::WriteText(path, "two");
    ExpectEvent("rewritten in place");

    {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputs("+", file);
        std::fclose(file);
    }
    ExpectEvent("appended to");

    const std::string temp = (folder / ".image.bin.new").string();
    test::WriteText(temp, "three");
    ExpectQuiet("a new file written beside it");
    fs::rename(temp, path);
    ExpectEvent("replaced by a rename");
    test::WriteText(path, "four");
    ExpectEvent("the renamed file rewritten");

    fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
    ExpectEvent("its mode changed");
}

TEST_F(Watched, FollowsTheFileThroughDeletionAndBack) {
    test::WriteText(path, "one");
    Start();
    fs::remove(path);
    ExpectEvent("deleted");
    EXPECT_FALSE(StatFile(path).exists);

    test::WriteText(path, "two");
    ExpectEvent("made again");
    test::WriteText(path, "three");
    ExpectEvent("the new file rewritten");
}

TEST_F(Watched, AFileThatIsNotThereYetIsSeenWhenItComes) {
    Start();
    ExpectQuiet("nothing there");
    test::WriteText(path, "one");
    ExpectEvent("made");
}

// A busy neighbour neither wakes the wait nor keeps it from ending.
TEST_F(Watched, OtherFilesOfTheFolderAreNotItsEvents) {
    test::WriteText(path, "one");
    Start();
    const std::string neighbour = (folder / "image.map").string();
    test::WriteText(neighbour, "map");
    fs::rename(neighbour, folder / "image.lst");
    fs::create_directory(folder / "sub");
    test::WriteText((folder / "sub" / "image.bin").string(), "deeper");
    ExpectQuiet("neighbours changed");
    EXPECT_FALSE(Took());
}

TEST_F(Watched, StopEndsTheWait) {
    Start();
    stop.Signal();
    EXPECT_EQ(Next(-1), FileWatch::Wake::Stop);
}

// What a caller's own event loop waits on: readable once an event is
// pending, and TakeEvents then tells whether it was the file's.
TEST_F(Watched, EventsAreReadableWhilePending) {
    test::WriteText(path, "one");
    Start();
    pollfd pending{Waitable::Native::Fd(watch->Events()), POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0);
    EXPECT_FALSE(Took());

    test::WriteText(path, "two");
    ASSERT_EQ(::poll(&pending, 1, kEventMs), 1);
    EXPECT_TRUE(Took());
    EXPECT_EQ(::poll(&pending, 1, 0), 0) << "all of them taken";
    EXPECT_FALSE(Took());
}

// A clean build that removes its output folder and makes it again before
// the watch looks: the watch moves to the new folder.
TEST_F(Watched, FolderRemadeBeforeTheWatchLooksIsFollowed) {
    test::WriteText(path, "one");
    Start();
    fs::remove_all(folder);
    fs::create_directory(folder);
    test::WriteText(path, "two");
    EXPECT_EQ(Next(), FileWatch::Wake::FileEvent);
    ExpectQuiet("after the folder came back");

    test::WriteText(path, "three");
    ExpectEvent("rewritten in the new folder");
}

// A build that renames its output folder away and another into its place
// (`mv out out.old; mv out.new out`): the watch follows the path to the new
// folder, also when it looks before the new folder is there, and no longer
// hears the old one.
TEST_F(Watched, FolderRenamedAwayAndAnotherInItsPlaceIsFollowed) {
    const fs::path old = dir.Path() / "out.old";
    const fs::path fresh = dir.Path() / "out.new";
    test::WriteText(path, "one");
    Start();
    fs::rename(folder, old);
    EXPECT_EQ(Next(), FileWatch::Wake::FileEvent) << "the folder went away";
    fs::create_directory(fresh);
    test::WriteText((fresh / "image.bin").string(), "two");
    ExpectQuiet("a folder of another name");
    fs::rename(fresh, folder);
    ExpectEvent("the new folder under the name");

    test::WriteText(path, "three");
    ExpectEvent("rewritten in the new folder");
    test::WriteText((old / "image.bin").string(), "old");
    ExpectQuiet("the old folder is not watched");

    // Both renames before the watch looks.
    fs::rename(folder, dir.Path() / "out.older");
    fs::create_directory(fresh);
    fs::rename(fresh, folder);
    test::WriteText(path, "four");
    EXPECT_EQ(Next(), FileWatch::Wake::FileEvent);
    ExpectQuiet("after the folder came back");
    test::WriteText(path, "five");
    ExpectEvent("rewritten in the newest folder");
}

// A folder that is gone when the watch looks cannot be watched any more,
// and the watch says so rather than waiting for ever.
TEST_F(Watched, FolderGoneForGoodEndsTheWatch) {
    test::WriteText(path, "one");
    Start();
    fs::remove_all(folder);
    const Result<FileWatch::Wake> wake = watch->Wait(stop.Handle(), kEventMs);
    EXPECT_FALSE(wake);
    EXPECT_NE(wake.Why(), "");
}

TEST(FileWatch, NeedsTheFilesFolder) {
    test::TempDir dir;
    EXPECT_FALSE(FileWatch::Start(dir.File("none/image.bin")));
    test::WriteText(dir.File("plain"), "x");
    EXPECT_FALSE(FileWatch::Start(dir.File("plain/image.bin")));
}

// What the settle rule compares: a new file under the name is another file,
// even with the same size and time.
TEST(StatFile, TellsAReplacedFileFromTheOld) {
    test::TempDir dir;
    const std::string path = dir.File("image.bin");
    EXPECT_FALSE(StatFile(path).exists);
    test::WriteText(path, "12345");
    const FileState first = StatFile(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 5);
    EXPECT_EQ(StatFile(path), first);

    test::WriteText(dir.File("new"), "54321");
    fs::last_write_time(dir.File("new"), fs::last_write_time(path));
    fs::rename(dir.File("new"), path);
    const FileState second = StatFile(path);
    EXPECT_EQ(second.size, first.size);
    EXPECT_EQ(second.modifiedNs, first.modifiedNs);
    EXPECT_NE(second, first);
}

} // namespace
} // namespace marbek::os
