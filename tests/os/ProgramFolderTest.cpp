// Which folders hold programs rather than a user's files: a settings file is
// never kept in one of them, whoever may write there.
#include "os/ProgramFolder.h"

#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace marbek::os {
namespace {

TEST(SystemProgramFolder, IsTheFolderOrOneInsideItNotANameThatStartsAlike) {
    const struct {
        const char* folder;
        bool system;
    } cases[] = {
        {"/usr", true},      {"/usr/bin", true},   {"/usr/local/bin", true},  {"/opt", true},
        {"/opt/x", true},    {"/bin", true},       {"/sbin", true},           {"/usrdata", false},
        {"/optical", false}, {"/binaries", false}, {"/home/user/usr", false}, {"/tmp/opt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSystemProgramFolder(c.folder), c.system) << c.folder;
    }
}

// A link is followed: a folder of the user's that leads into /usr/bin is
// /usr/bin.
TEST(SystemProgramFolder, FollowsLinks) {
    const test::TempDir dir;
    std::filesystem::create_directory_symlink("/usr/bin", dir.File("tools"));
    EXPECT_TRUE(IsSystemProgramFolder(dir.File("tools")));
    EXPECT_FALSE(IsSystemProgramFolder(dir.Path().string()));
    EXPECT_FALSE(IsUsersOwnFolder(dir.File("tools")));
    EXPECT_TRUE(IsUsersOwnFolder(dir.Path().string()));
}

} // namespace
} // namespace marbek::os
