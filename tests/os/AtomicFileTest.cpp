// Reading a small file whole up to a limit, and replacing it whole, on real
// files, folders, links, FIFOs, devices and sockets in a temporary folder.
#include "os/AtomicFile.h"

#include "support/OtherUser.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace marbek::os {

void PrintTo(ReadOutcome outcome, std::ostream* out) {
    constexpr const char* kNames[] = {"Read",       "Missing",  "DanglingLink",
                                      "NotRegular", "TooLarge", "Failed"};
    *out << kNames[static_cast<int>(outcome)];
}

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLimit = 64;

// The names in folder, sorted: what a replace left behind.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A socket bound at path, closed (the name stays) when the object goes.
class BoundSocket {
  public:
    explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        bound_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    [[nodiscard]] bool Bound() const noexcept { return bound_; }

  private:
    int fd_;
    bool bound_ = false;
};

class AtomicFile : public testing::Test {
  protected:
    test::TempDir dir;
    std::string path = dir.File("file.INI");
};

// ---- reading ------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    // Makes what the path names; returns the path to read.
    std::string (*lay)(const test::TempDir& dir);
    ReadOutcome outcome;
    std::string content; // for Read
    int error = 0;       // for Failed
};

void PrintTo(const ReadCase& read, std::ostream* out) {
    *out << read.name;
}

std::string FileOf(const test::TempDir& dir, std::size_t size) {
    const std::string path = dir.File("f");
    test::WriteText(path, std::string(size, 'x'));
    return path;
}

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, TellWhatIsThereAndReadOnlyASmallRegularFile) {
    test::TempDir dir;
    const std::string path = GetParam().lay(dir);
    const FileRead read = ReadRegularFile(path, kLimit);
    EXPECT_EQ(read.outcome, GetParam().outcome);
    EXPECT_EQ(read.content, GetParam().content);
    EXPECT_EQ(read.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Reads,
    testing::Values(
        ReadCase{"Empty", [](const test::TempDir& d) { return FileOf(d, 0); }, ReadOutcome::Read,
                 ""},
        ReadCase{"AtTheLimit", [](const test::TempDir& d) { return FileOf(d, kLimit); },
                 ReadOutcome::Read, std::string(kLimit, 'x')},
        ReadCase{"OneByteOver", [](const test::TempDir& d) { return FileOf(d, kLimit + 1); },
                 ReadOutcome::TooLarge, ""},
        // A sparse file costs no disk, and must cost no memory either.
        ReadCase{"SparseGigabyte",
                 [](const test::TempDir& d) {
                     const std::string path = FileOf(d, 0);
                     fs::resize_file(path, 1ULL << 30);
                     return path;
                 },
                 ReadOutcome::TooLarge, ""},
        ReadCase{"Missing", [](const test::TempDir& d) { return d.File("none"); },
                 ReadOutcome::Missing, ""},
        ReadCase{"ThroughAMissingFolder", [](const test::TempDir& d) { return d.File("no/f"); },
                 ReadOutcome::Missing, ""},
        ReadCase{"ThroughARegularFile", [](const test::TempDir& d) { return FileOf(d, 1) + "/f"; },
                 ReadOutcome::Missing, ""},
        ReadCase{"LinkToAFile",
                 [](const test::TempDir& d) {
                     test::WriteText(d.File("real"), "linked");
                     fs::create_symlink("real", d.File("l"));
                     return d.File("l");
                 },
                 ReadOutcome::Read, "linked"},
        ReadCase{"DanglingLink",
                 [](const test::TempDir& d) {
                     fs::create_symlink("none", d.File("l"));
                     return d.File("l");
                 },
                 ReadOutcome::DanglingLink, ""},
        ReadCase{"ChainOfLinksToNothing",
                 [](const test::TempDir& d) {
                     fs::create_symlink("none", d.File("m"));
                     fs::create_symlink("m", d.File("l"));
                     return d.File("l");
                 },
                 ReadOutcome::DanglingLink, ""},
        ReadCase{"LoopOfLinks",
                 [](const test::TempDir& d) {
                     fs::create_symlink("m", d.File("l"));
                     fs::create_symlink("l", d.File("m"));
                     return d.File("l");
                 },
                 ReadOutcome::Failed, "", ELOOP},
        ReadCase{"Folder", [](const test::TempDir& d) { return d.Path().string(); },
                 ReadOutcome::NotRegular, ""},
        // No writer: a blocking open or read would wait for ever.
        ReadCase{"FifoWithoutWriter",
                 [](const test::TempDir& d) {
                     const std::string path = d.File("fifo");
                     EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                     return path;
                 },
                 ReadOutcome::NotRegular, ""},
        ReadCase{"CharacterDevice", [](const test::TempDir&) { return std::string("/dev/zero"); },
                 ReadOutcome::NotRegular, ""}));

TEST_F(AtomicFile, SocketIsNotRegular) {
    const BoundSocket socket(path);
    ASSERT_TRUE(socket.Bound());
    EXPECT_EQ(ReadRegularFile(path, kLimit).outcome, ReadOutcome::NotRegular);
    EXPECT_FALSE(ReplaceFile(path, "x"));
}

TEST_F(AtomicFile, UnreadableFileFailsWithItsErrorNumber) {
    test::WriteText(path, "secret");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const auto refused = test::AsUnprivilegedUser([this] {
        const FileRead read = ReadRegularFile(path, kLimit);
        return read.outcome == ReadOutcome::Failed && read.error == EACCES && read.content.empty();
    });
    ASSERT_TRUE(refused.has_value()) << "cannot switch to an unprivileged user";
    EXPECT_TRUE(*refused);
}

// Whether the reader may replace what it read, seen by root and by a user.
TEST_F(AtomicFile, ReadTellsWhetherTheFileMayBeReplaced) {
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    test::WriteText(path, "x");
    const auto accessAs = [this](mode_t mode) {
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return ReadRegularFile(path, kLimit).access;
    };
    EXPECT_EQ(accessAs(0644), ReplaceAccess::Allowed);
    EXPECT_EQ(accessAs(0600), ReplaceAccess::Allowed);
    // No write bit for anyone: left alone even by root.
    EXPECT_EQ(accessAs(0444), ReplaceAccess::NoWritePermission);

    if (::geteuid() != 0) {
        return; // files of another user need root to make
    }
    // Another user's file, writable by all, as a user who could not give the
    // new file that owner.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const auto otherOwner = test::AsUnprivilegedUser(
        [this] { return ReadRegularFile(path, kLimit).access == ReplaceAccess::OtherOwner; });
    ASSERT_TRUE(otherOwner.has_value()) << "cannot switch to an unprivileged user";
    EXPECT_TRUE(*otherOwner);
    // The user's bits say no, the others' yes: the kernel's answer counts.
    ASSERT_EQ(::chown(path.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0446), 0);
    const auto ownBits = test::AsUnprivilegedUser([this] {
        return ReadRegularFile(path, kLimit).access == ReplaceAccess::NoWritePermission;
    });
    ASSERT_TRUE(ownBits.has_value());
    EXPECT_TRUE(*ownBits);
}

// ---- replacing ----------------------------------------------------------------------

TEST_F(AtomicFile, NewFileGetsTheUmasksMode) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        std::filesystem::remove(path);
        const mode_t saved = ::umask(mask);
        const bool replaced = static_cast<bool>(ReplaceFile(path, "new\n"));
        ::umask(saved);
        ASSERT_TRUE(replaced) << "umask " << mask;
        EXPECT_EQ(test::ReadText(path), "new\n");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "umask " << mask;
    }
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file.INI"});
}

TEST_F(AtomicFile, ReplaceKeepsTheModeAndSwapsTheFileWhole) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0664}}) {
        test::WriteText(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        // A reader that has the old file open goes on reading the old file:
        // the new one is another file renamed over it, never a rewrite.
        const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        const std::string content(100'000, 'n');
        EXPECT_TRUE(ReplaceFile(path, content)) << "mode " << std::oct << mode;
        char old[8] = {};
        EXPECT_EQ(::read(reader, old, sizeof old), 3);
        EXPECT_EQ(std::string(old), "old");
        ::close(reader);

        EXPECT_EQ(test::ReadText(path), content);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file.INI"});
    }
}

TEST_F(AtomicFile, RootKeepsAnotherUsersOwnerAndGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    test::WriteText(path, "old");
    ASSERT_EQ(::chown(path.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFile(path, "new"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, test::kUnprivilegedId);
    EXPECT_EQ(info.st_gid, test::kUnprivilegedId);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(test::ReadText(path), "new");
}

// A chain of links stays as it is; the file at its end is replaced, and the
// temporary file is made beside that file, not beside the first link.
TEST_F(AtomicFile, ReplaceFollowsLinksAndKeepsThem) {
    fs::create_directories(dir.Path() / "real");
    const std::string real = dir.File("real/file.INI");
    test::WriteText(real, "old");
    fs::create_symlink("real/file.INI", dir.File("middle"));
    fs::create_symlink("middle", path);
    ASSERT_TRUE(ReplaceFile(path, "new"));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(dir.File("middle")));
    EXPECT_EQ(test::ReadText(real), "new");
    EXPECT_EQ(Entries(dir.Path() / "real"), std::vector<std::string>{"file.INI"});
}

struct RefusedCase {
    const char* name;
    // Makes what the path names (path is dir's "file.INI").
    void (*lay)(const test::TempDir& dir, const std::string& path);
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class Refused : public testing::TestWithParam<RefusedCase> {};

// Nothing is made, changed or left behind, and the call returns at once.
TEST_P(Refused, ChangesNothing) {
    test::TempDir dir;
    const std::string path = dir.File("file.INI");
    GetParam().lay(dir, path);
    const std::vector<std::string> before = Entries(dir.Path());
    std::error_code loop; // a loop of links is no regular file either
    const bool regular = fs::is_regular_file(path, loop);
    const std::string content = regular ? test::ReadText(path) : std::string();

    EXPECT_FALSE(ReplaceFile(path, "new"));
    EXPECT_EQ(Entries(dir.Path()), before);
    if (regular) {
        EXPECT_EQ(test::ReadText(path), content);
    }
    EXPECT_FALSE(fs::exists(dir.File("elsewhere"))) << "a dangling link was followed";
}

INSTANTIATE_TEST_SUITE_P(
    Places, Refused,
    testing::Values(
        // Root may write it, but no permission bit says anyone should.
        RefusedCase{"NoWriteBits",
                    [](const test::TempDir&, const std::string& path) {
                        test::WriteText(path, "old");
                        EXPECT_EQ(::chmod(path.c_str(), 0444), 0);
                    }},
        RefusedCase{"Folder", [](const test::TempDir&,
                                 const std::string& path) { fs::create_directory(path); }},
        RefusedCase{"Fifo",
                    [](const test::TempDir&, const std::string& path) {
                        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
                    }},
        RefusedCase{"DanglingLink",
                    [](const test::TempDir& dir, const std::string& path) {
                        fs::create_symlink(dir.File("elsewhere"), path);
                    }},
        RefusedCase{"ChainToNothing",
                    [](const test::TempDir& dir, const std::string& path) {
                        fs::create_symlink(dir.File("elsewhere"), dir.File("middle"));
                        fs::create_symlink("middle", path);
                    }},
        RefusedCase{"LoopOfLinks",
                    [](const test::TempDir& dir, const std::string& path) {
                        fs::create_symlink("middle", path);
                        fs::create_symlink("file.INI", dir.File("middle"));
                    }},
        RefusedCase{"LinkToADevice", [](const test::TempDir&, const std::string& path) {
                        fs::create_symlink("/dev/null", path);
                    }}));

TEST_F(AtomicFile, MissingFolderIsNotMade) {
    EXPECT_FALSE(ReplaceFile(dir.File("no/file.INI"), "new"));
    EXPECT_TRUE(Entries(dir.Path()).empty());
}

// What only an unprivileged user meets: a read-only folder, where no
// temporary file can be made, and a file of another user that the new file
// could not be given to. Neither is rewritten in place instead.
TEST_F(AtomicFile, UserCannotReplaceWhereTheNewFileCannotBeLikeTheOld) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make another user's file and to switch users";
    }
    test::WriteText(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const auto otherOwner =
        test::AsUnprivilegedUser([this] { return static_cast<bool>(ReplaceFile(path, "new")); });
    ASSERT_TRUE(otherOwner.has_value()) << "cannot switch to an unprivileged user";
    EXPECT_FALSE(*otherOwner);

    ASSERT_EQ(::chown(path.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const auto readOnlyFolder =
        test::AsUnprivilegedUser([this] { return static_cast<bool>(ReplaceFile(path, "new")); });
    ASSERT_TRUE(readOnlyFolder.has_value());
    EXPECT_FALSE(*readOnlyFolder);
    EXPECT_EQ(test::ReadText(path), "old");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"file.INI"});

    // The same user's own file in a folder of theirs is replaced.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const auto own =
        test::AsUnprivilegedUser([this] { return static_cast<bool>(ReplaceFile(path, "new")); });
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(*own);
    EXPECT_EQ(test::ReadText(path), "new");
}

TEST_F(AtomicFile, MayCreateFilesOnlyInAWritableFolder) {
    test::WriteText(path, "x");
    EXPECT_TRUE(MayCreateFilesIn(dir.Path().string()));
    EXPECT_FALSE(MayCreateFilesIn(path)) << "a writable regular file is no folder";
    EXPECT_FALSE(MayCreateFilesIn(dir.File("none")));

    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const auto readOnly =
        test::AsUnprivilegedUser([this] { return MayCreateFilesIn(dir.Path().string()); });
    ASSERT_TRUE(readOnly.has_value()) << "cannot switch to an unprivileged user";
    EXPECT_FALSE(*readOnly);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const auto open =
        test::AsUnprivilegedUser([this] { return MayCreateFilesIn(dir.Path().string()); });
    ASSERT_TRUE(open.has_value());
    EXPECT_TRUE(*open);
}

} // namespace
} // namespace marbek::os
