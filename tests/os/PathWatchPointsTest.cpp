// Which folder entries decide what a path names, walked over real links in a
// temporary folder.
#include "os/posix/PathWatchPoints.h"

#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace marbek::os {

// Stands outside the unnamed namespace, in marbek::os, so that GoogleTest finds it by
// argument-dependent lookup and prints readable points when two lists differ.
void PrintTo(const WatchPoint& point, std::ostream* out) {
    *out << point.folder << " : " << point.name;
}

namespace {

namespace fs = std::filesystem;

// A layout entry: a folder ("dir/"), a file, or a link ("name -> target").
struct WalkCase {
    const char* name;
    // Laid out in order, so a folder must come before the links placed in it; a link's target may
    // come later or never, as in LinkLoop.
    std::vector<const char*> layout;
    const char* path; // inside the temporary folder
    // Expected folder (relative to the temporary folder, "" for itself) and name.
    std::vector<std::pair<const char*, const char*>> points;
};

void PrintTo(const WalkCase& walk, std::ostream* out) {
    *out << walk.name;
}

void Lay(const fs::path& root, const std::string& entry) {
    // For "p/l -> ../b/f" the arrow is at 3, so the link is "p/l" and its target, from 7 on, is
    // "../b/f". The target is stored as written, and a relative one is resolved from the link's
    // own folder.
    const std::size_t arrow = entry.find(" -> ");
    if (arrow != std::string::npos) {
        fs::create_symlink(entry.substr(arrow + 4), root / entry.substr(0, arrow));
    } else if (entry.ends_with('/')) {
        fs::create_directories(root / entry);
    } else {
        test::WriteText((root / entry).string(), "x");
    }
}

class Walk : public testing::TestWithParam<WalkCase> {};

TEST_P(Walk, NamesEachLinkOnTheWayAndWhereItEnds) {
    test::TempDir dir;
    // Made canonical first, because a link within the temporary folder's own path would add watch
    // points that no row expects.
    const fs::path root = fs::canonical(dir.Path());
    for (const char* entry : GetParam().layout) {
        Lay(root, entry);
    }
    std::vector<WatchPoint> expected;
    for (const auto& [folder, name] : GetParam().points) {
        // The empty folder is handled apart because root / "" would end in a slash and not equal
        // the expected string.
        expected.push_back({*folder == '\0' ? root.string() : (root / folder).string(), name});
    }
    // Compares vectors, so the order of the points counts as well: links in the order they are
    // met, then the entry where the walk ends.
    EXPECT_EQ(WatchPointsOf((root / GetParam().path).string()), expected);
}

// Folders that are not links give no point of their own: "p/b/f" yields p/b, because b is a link,
// and then out/f. In UpFromALinkedFolder, b leads to out/sub and ".." climbs to out, so the last
// point is out/f and not p/f. A loop names each of its links once and stops, and a file where a
// folder must be ends the walk at that file.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Walk,
    testing::Values(WalkCase{"PlainFile", {"a/", "a/f"}, "a/f", {{"a", "f"}}},
                    WalkCase{"MissingFile", {"a/"}, "a/f", {{"a", "f"}}},
                    WalkCase{"LinkInItsFolder", {"f", "l -> f"}, "l", {{"", "l"}, {"", "f"}}},
                    WalkCase{"LinkToAnotherFolder",
                             {"p/", "b/", "p/l -> ../b/f"},
                             "p/l",
                             {{"p", "l"}, {"b", "f"}}},
                    WalkCase{"LinkToALink",
                             {"p/", "b/", "p/l -> m", "p/m -> ../b/f"},
                             "p/l",
                             {{"p", "l"}, {"p", "m"}, {"b", "f"}}},
                    WalkCase{"FolderLinkOnTheWay",
                             {"p/", "out/", "p/b -> ../out"},
                             "p/b/f",
                             {{"p", "b"}, {"out", "f"}}},
                    // ".." leaves the folder a link led to, as the kernel does.
                    WalkCase{"UpFromALinkedFolder",
                             {"p/", "out/sub/", "p/b -> ../out/sub"},
                             "p/b/../f",
                             {{"p", "b"}, {"out", "f"}}},
                    // The folder's appearance is the next change.
                    WalkCase{"LinkIntoAMissingFolder",
                             {"p/", "p/l -> ../gone/f"},
                             "p/l",
                             {{"p", "l"}, {"", "gone"}}},
                    WalkCase{"FileWhereAFolderMustBe", {"f"}, "f/x", {{"", "f"}}},
                    WalkCase{"LinkLoop", {"l -> m", "m -> l"}, "l", {{"", "l"}, {"", "m"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Kept out of the table because an absolute target contains the temporary folder's path, known
// only at run time.
TEST(Walk, FollowsAnAbsoluteLink) {
    test::TempDir dir;
    const fs::path root = fs::canonical(dir.Path());
    fs::create_directory(root / "b");
    // Nothing is ever created at b/f; the missing entry must still be reported as the last point.
    fs::create_symlink(root / "b" / "f", root / "l");
    const std::vector<WatchPoint> expected{{root.string(), "l"}, {(root / "b").string(), "f"}};
    EXPECT_EQ(WatchPointsOf((root / "l").string()), expected);
}

} // namespace
} // namespace marbek::os
