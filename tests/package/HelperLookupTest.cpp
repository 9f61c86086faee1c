// How marbek-cli finds marbek-cli-serial: from its own real path, beside it
// or in the installed layout (bin/ and libexec/marbek/), and from nowhere
// else. Each case lays out copies of the real programs in a scratch tree
// and runs `marbek-cli ports`, which only the helper can carry out.

#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace marbek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

// Where a case puts the helper, relative to the scratch root. "bin" is
// beside marbek-cli; kInstalled is where `cmake --install` puts it.
const std::string kInstalled =
    (fs::path("bin") / MARBEK_HELPER_FROM_BINDIR).lexically_normal().string();

struct LookupCase {
    const char* name;
    std::string helperDir; // "" for none
    bool helperExecutable;
    bool runThroughSymlink; // run marbek-cli through a link in another folder
    bool decoys;            // a helper in the working directory and on PATH
    int exitCode;
    const char* errorText; // in stderr; "" for an empty stderr
};

// Names the case in test names and failures instead of its bytes.
void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.name;
}

class HelperLookup : public testing::TestWithParam<LookupCase> {
  protected:
    // A copy of a program: a hard link where the file system allows (the
    // binaries are large), a real copy for one whose mode is taken away.
    static void Place(const fs::path& from, const fs::path& to, bool executable) {
        fs::create_directories(to.parent_path());
        std::error_code error;
        if (executable) {
            fs::create_hard_link(from, to, error);
        }
        if (!executable || error) {
            fs::copy_file(from, to);
        }
        if (!executable) {
            fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    fs::path Root() const { return dir.Path(); }
    test::TempDir dir;
};

TEST_P(HelperLookup, FindsTheHelperOnlyFromItsOwnPath) {
    const LookupCase& c = GetParam();
    Place(MARBEK_CLI, Root() / "bin" / "marbek-cli", true);
    if (!c.helperDir.empty()) {
        Place(MARBEK_CLI_SERIAL, Root() / c.helperDir / "marbek-cli-serial", c.helperExecutable);
    }
    fs::path program = Root() / "bin" / "marbek-cli";
    if (c.runThroughSymlink) {
        fs::create_directories(Root() / "links");
        fs::create_symlink(program, Root() / "links" / "marbek-cli");
        program = Root() / "links" / "marbek-cli";
    }
    const fs::path work = Root() / "work";
    fs::create_directories(work);
    if (c.decoys) {
        Place(MARBEK_CLI_SERIAL, work / "marbek-cli-serial", true);
        Place(MARBEK_CLI_SERIAL, work / "libexec" / "marbek" / "marbek-cli-serial", true);
    }

    const auto run = test::RunCommand("cd " + ShellQuote(work.string()) +
                                      " && PATH=" + ShellQuote(work.string() + ":/usr/bin:/bin") +
                                      " " + ShellQuote(program.string()) + " ports");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (*c.errorText == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
        // Both places looked at are named.
        EXPECT_NE(run.err.find((Root() / "bin" / "marbek-cli-serial").string()), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find((Root() / kInstalled / "marbek-cli-serial").string()),
                  std::string::npos)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HelperLookup,
    testing::Values(LookupCase{"Beside", "bin", true, false, false, 0, ""},
                    LookupCase{"Installed", kInstalled, true, false, false, 0, ""},
                    LookupCase{"InstalledThroughSymlink", kInstalled, true, true, false, 0, ""},
                    LookupCase{"Missing", "", true, false, false, 1, "No such file or directory"},
                    LookupCase{"NotExecutable", kInstalled, false, false, false, 1,
                               "Permission denied"},
                    LookupCase{"OnlyInWorkingDirectoryAndPath", "", true, false, true, 1,
                               "marbek-cli-serial) cannot be run"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace marbek
