// The rule that says when a changed file has settled, on real files: what a
// change between the start and the end of the settle time must be caught by,
// even when the writer leaves the size and the time as they were.
#include "os/SettledChange.h"
#include "support/TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace marbek::os {
namespace {

using Verdict = SettleRule::Verdict;

// Gives the file the modification time it had.
void KeepTime(const std::string& path, const struct stat& before) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct SettleCase {
    const char* name;
    // What happens to the file within the settle time.
    std::function<void(const std::string& path)> meanwhile;
    Verdict verdict;
};

void PrintTo(const SettleCase& c, std::ostream* out) {
    *out << c.name;
}

class SettleRuleCase : public testing::TestWithParam<SettleCase> {};

TEST_P(SettleRuleCase, Verdict) {
    test::TempDir dir;
    const std::string path = dir.File("image.hex");
    test::WriteText(path, ":00000001FF\n");
    SettleRule rule(path);
    EXPECT_FALSE(rule.Pending());
    rule.Changed();
    EXPECT_TRUE(rule.Pending());
    GetParam().meanwhile(path);
    EXPECT_EQ(rule.Quiet(), GetParam().verdict);
    EXPECT_EQ(rule.Pending(), GetParam().verdict == Verdict::Unsettled);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettleRuleCase,
    testing::Values(
        SettleCase{"Untouched", [](const std::string&) {}, Verdict::Settled},
        SettleCase{"Rewritten",
                   [](const std::string& path) { test::WriteText(path, ":00000001FF\n\n"); },
                   Verdict::Unsettled},
        // Same size, same time, other bytes: only the content tells.
        SettleCase{"SameSizeAndTimeOtherBytes",
                   [](const std::string& path) {
                       struct stat before {};
                       ASSERT_EQ(::stat(path.c_str(), &before), 0);
                       std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)
                           << ":00000001FE";
                       KeepTime(path, before);
                   },
                   Verdict::Unsettled},
        SettleCase{"Deleted", [](const std::string& path) { std::filesystem::remove(path); },
                   Verdict::Unsettled},
        SettleCase{"ReplacedByTheSameText",
                   [](const std::string& path) {
                       test::WriteText(path + ".new", ":00000001FF\n");
                       std::filesystem::rename(path + ".new", path);
                   },
                   Verdict::Unsettled}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that went and stays away is no change to act on; one that stays
// the same after an unseen change settles at the next quiet time.
TEST(SettleRule, SettlesOnlyOnceTheFileHoldsStill) {
    test::TempDir dir;
    const std::string path = dir.File("image.bin");
    test::WriteText(path, "ab");
    SettleRule rule(path);
    rule.Changed();
    std::filesystem::remove(path);
    EXPECT_EQ(rule.Quiet(), Verdict::Unsettled);
    EXPECT_EQ(rule.Quiet(), Verdict::Gone);
    EXPECT_FALSE(rule.Pending());

    rule.Changed();
    test::WriteText(path, "abc");
    EXPECT_EQ(rule.Quiet(), Verdict::Unsettled);
    EXPECT_EQ(rule.Quiet(), Verdict::Settled);
}

} // namespace
} // namespace marbek::os
