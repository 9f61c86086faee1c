// A replace that is refused says why, changes nothing and leaves no
// temporary file behind.
#include "os/AtomicFile.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>

namespace marbek {
namespace {

namespace fs = std::filesystem;

struct RefusalCase {
    const char* name;
    std::function<void(const std::string& path)> make; // what is in the file's place
    std::string why;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplaceRefusal : public testing::TestWithParam<RefusalCase> {};

// The folder's entries, names only.
std::set<std::string> EntriesOf(const fs::path& folder) {
    // A sorted set makes two listings comparable, since directory_iterator returns entries in no
    // specified order.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_P(ReplaceRefusal, SaysWhyAndLeavesThePlaceAsItWas) {
    const test::TempDir dir;
    const std::string path = dir.File("settings.ini");
    GetParam().make(path);
    // Taken after make, so whatever occupies the place is counted too. Only names are compared: a
    // leftover temporary file or a newly made link target shows up, a change of content does not.
    const std::set<std::string> before = EntriesOf(dir.Path());

    const Result<void> replaced = os::ReplaceFile(path, "[System]\nBox=1\n");

    EXPECT_FALSE(replaced);
    EXPECT_EQ(replaced.Why(), GetParam().why);
    EXPECT_EQ(EntriesOf(dir.Path()), before) << "no temporary file left, nothing made";
}

// The texts are compared in full. DanglingLink's target is relative, so following the link and
// creating it would add "nowhere.ini" to the folder, which the comparison of entries catches.
INSTANTIATE_TEST_SUITE_P(
    Places, ReplaceRefusal,
    testing::Values(
        RefusalCase{"Folder", [](const std::string& path) { fs::create_directory(path); },
                    "Is not a regular file"},
        RefusalCase{"Fifo",
                    [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                    "Is not a regular file"},
        RefusalCase{"DanglingLink",
                    [](const std::string& path) { fs::create_symlink("nowhere.ini", path); },
                    "Is a dangling symbolic link"},
        RefusalCase{"ReadOnlyFile",
                    [](const std::string& path) {
                        // The temporary stream is destroyed at the end of this statement, so the
                        // text is written and the file closed before its mode changes.
                        std::ofstream(path) << "[System]\n";
                        // Replaces the whole mode, leaving 0440 with no write bit. Renaming over a
                        // file needs write permission on the folder, not on the file, so a bare
                        // rename would succeed here; the refusal must come from looking at the
                        // file itself.
                        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
                    },
                    "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// The folder "absent" is never made, so a replace that created missing folders would succeed and
// fail this test.
TEST(ReplaceRefusal, MissingFolderGivesTheSystemsText) {
    const test::TempDir dir;
    const Result<void> replaced = os::ReplaceFile(dir.File("absent/settings.ini"), "x");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(replaced.Why(), "No such file or directory");
}

} // namespace
} // namespace marbek
