#include "core/InputFile.h"

#include "support/OtherUser.h"
#include "support/TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;

// What is not a readable regular file is refused with why, without being
// read: a FIFO would block the load and a device never end it.
TEST(OpenInputFile, RefusesWhatIsNotARegularFileAndSaysWhy) {
    test::TempDir dir;
    const std::string fifo = dir.File("pipe.hex");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFifo = dir.File("link.hex");
    fs::create_symlink(fifo, linkToFifo);
    fs::create_directory(dir.File("folder.hex"));
    const std::string regular = dir.File("rom.hex");
    test::WriteText(regular, "x");
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {dir.File("missing.hex"), "No such file or directory"},
        {regular + "/rom.hex", "Not a directory"},
        {dir.File("folder.hex"), "not a regular file"},
        {fifo, "not a regular file"},
        {linkToFifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {"/dev/zero", "not a regular file"},
    };
    for (const auto& c : cases) {
        const Result<InputFile> file = OpenInputFile(c.path);
        EXPECT_FALSE(file) << c.path;
        EXPECT_EQ(file.Why(), c.why) << c.path;
    }
}

// Root reads any file: the open runs as the user nobody (AsUnprivilegedUser).
TEST(OpenInputFile, FileWithoutReadPermissionSaysSo) {
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string secret = dir.File("secret.hex");
    test::WriteText(secret, "x");
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    const auto refused = test::AsUnprivilegedUser([&] {
        const Result<InputFile> file = OpenInputFile(secret);
        return !file && file.Why() == "Permission denied";
    });
    ASSERT_TRUE(refused) << "cannot run as an unprivileged user";
    EXPECT_TRUE(*refused);
}

// The size and the bytes are the open file's: a file put in the name's place
// after the open is not what the reader reads.
TEST(OpenInputFile, TheOpenFileStaysTheOneOpenedWhenTheNameIsReplaced) {
    test::TempDir dir;
    const std::string path = dir.File("rom.hex");
    test::WriteText(path, ":00000001FF\n");
    const Result<InputFile> file = OpenInputFile(path);
    ASSERT_TRUE(file) << file.Why();
    EXPECT_EQ(file->size, 12U);

    const std::string other = dir.File("other.bin");
    test::WriteText(other, "\x7F"
                           "ELF and much more than the first file held");
    fs::rename(other, path);
    EXPECT_EQ(std::fgetc(file->get()), ':');
    EXPECT_EQ(file->size, 12U);
}

} // namespace
} // namespace marbek
