/*
 * Checks how os::OpenOutputFile treats whatever already stands at the path it is given. Each table
 * row builds a place in a fresh temporary folder; the parameterised test opens the path once,
 * compares the refusal text and, where a stream came back, inspects its descriptor. The row's own
 * check then looks at what the open left in the folder. Separate tests cover cases outside the
 * table: a device, a restrictive umask and a missing folder.
 */
#include "os/OutputFile.h"

#include "support/TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;

// What is in the output file's place before it is opened, and what must
// hold afterwards.
struct PlaceCase {
    const char* name;
    // Gets the folder as well as the path, since the link rows need a second name beside the
    // output file.
    std::function<void(const test::TempDir& dir, const std::string& path)> make;
    std::string refusal; // empty: the file opens
    std::function<void(const test::TempDir& dir, const std::string& path)> check;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputPlaces : public testing::TestWithParam<PlaceCase> {
  protected:
    test::TempDir dir;
    // Must stay declared after dir: members are initialised in declaration order and this one
    // calls dir.File().
    std::string path = dir.File("out.log");
};

TEST_P(OutputPlaces, OpenOnlyARegularFileAndLeaveTheRestAlone) {
    const PlaceCase& c = GetParam();
    c.make(dir, path);
    const Result<FilePtr> opened = os::OpenOutputFile(path);
    EXPECT_EQ(opened.Why(), c.refusal);
    // A result can succeed and still hold a null stream, which counts here as not opened.
    EXPECT_EQ(!opened || *opened == nullptr, !c.refusal.empty());
    if (opened && *opened) {
        const int fd = ::fileno(opened->get());
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0)
            << "a program started later must not inherit it";
        // The stream must block: with O_NONBLOCK set, a write to a full pipe, for example, fails
        // with EAGAIN instead of waiting.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        // For RegularFileIsEmptied the 10 bytes of "old\nlines\n" must be gone. For the row that
        // starts with nothing, file_size would throw if the open had not created the file.
        EXPECT_EQ(fs::file_size(path), 0U) << "emptied before anything is written";
        EXPECT_EQ(std::fputs("line\n", opened->get()), 1);
    }
    // Runs for refused and opened rows alike, and while the stream is still open, so the line
    // written above may still sit in its buffer.
    c.check(dir, path);
}

void Nothing(const test::TempDir&, const std::string&) {}

// Mode 0600 lets the owner open the FIFO, so a refusal comes from its type and not from its
// permissions. A failed ASSERT leaves only this helper, not the test that called it.
void MakeFifo(const test::TempDir&, const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void StillAFifo(const test::TempDir&, const std::string& path) {
    EXPECT_TRUE(fs::is_fifo(path));
}

INSTANTIATE_TEST_SUITE_P(
    Places, OutputPlaces,
    testing::Values(
        PlaceCase{"Nothing", Nothing, "", Nothing},
        PlaceCase{"RegularFileIsEmptied",
                  [](const auto&, const auto& path) { test::WriteText(path, "old\nlines\n"); }, "",
                  Nothing},
        PlaceCase{"Fifo", MakeFifo, "Is a FIFO", StillAFifo},
        PlaceCase{"LinkToAFile",
                  [](const auto& dir, const auto& path) {
                      // The target has content so that an open which followed the link and
                      // truncated it would show up as an empty text.
                      test::WriteText(dir.File("target"), "keep\n");
                      fs::create_symlink(dir.File("target"), path);
                  },
                  "Is a symbolic link",
                  [](const auto& dir, const auto& path) {
                      EXPECT_TRUE(fs::is_symlink(path));
                      EXPECT_EQ(test::ReadText(dir.File("target")), "keep\n");
                  }},
        PlaceCase{
            "LinkToNothing",
            [](const auto& dir, const auto& path) { fs::create_symlink(dir.File("made"), path); },
            "Is a symbolic link",
            [](const auto& dir, const auto&) { EXPECT_FALSE(fs::exists(dir.File("made"))); }},
        PlaceCase{"LinkToAFifo",
                  [](const auto& dir, const auto& path) {
                      // The FIFO sits under another name and the path only links to it; the
                      // expected text is the one for the link, not "Is a FIFO".
                      MakeFifo(dir, dir.File("fifo"));
                      fs::create_symlink(dir.File("fifo"), path);
                  },
                  "Is a symbolic link", Nothing},
        PlaceCase{"HardLinkToAnotherName",
                  [](const auto& dir, const auto& path) {
                      // Either name is an ordinary regular file, so only the link count of 2 sets
                      // this row apart from RegularFileIsEmptied.
                      test::WriteText(dir.File("other"), "keep\n");
                      fs::create_hard_link(dir.File("other"), path);
                  },
                  "Is a hard link",
                  [](const auto& dir, const auto& path) {
                      // A count still at 2 shows that the path was neither unlinked nor replaced
                      // by a new file.
                      EXPECT_EQ(fs::hard_link_count(path), 2U);
                      EXPECT_EQ(test::ReadText(dir.File("other")), "keep\n");
                  }},
        // The kernel lets root write it; the mode is honoured all the same.
        PlaceCase{"ReadOnlyForEveryone",
                  [](const auto&, const auto& path) {
                      test::WriteText(path, "keep\n");
                      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
                  },
                  "Permission denied",
                  [](const auto&, const auto& path) { EXPECT_EQ(test::ReadText(path), "keep\n"); }},
        PlaceCase{"Directory", [](const auto&, const auto& path) { fs::create_directory(path); },
                  "Is a directory",
                  [](const auto&, const auto& path) { EXPECT_TRUE(fs::is_directory(path)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Any user can normally write /dev/null, so a plain open would succeed; the refusal has to come
// from the file's type.
TEST(OutputFile, DeviceIsNeverOpened) {
    EXPECT_EQ(os::OpenOutputFile("/dev/null").Why(), "Is a device");
}

// A umask that takes every write bit makes a new file read-only; the file
// was made for this write and is written all the same.
TEST(OutputFile, NewFileOpensWhateverTheUmask) {
    test::TempDir dir;
    // The umask belongs to the whole process, so it is put back right after the open, before an
    // ASSERT can return early. With 0222 a file requested as 0666 is created as 0444, the very
    // mode that gets an existing file refused in ReadOnlyForEveryone.
    const mode_t old = ::umask(0222);
    const Result<FilePtr> opened = os::OpenOutputFile(dir.File("out.log"));
    ::umask(old);
    ASSERT_TRUE(opened) << opened.Why();
    EXPECT_NE(*opened, nullptr);
}

TEST(OutputFile, OtherFailuresGiveTheSystemsText) {
    test::TempDir dir;
    EXPECT_EQ(os::OpenOutputFile(dir.File("absent/out.log")).Why(), "No such file or directory");
}

} // namespace
} // namespace marbek
