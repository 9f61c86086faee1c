// marbek-cli is one program: a copy of it alone, in a folder of its own,
// lists the serial ports and needs nothing beside it.

#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;

TEST(LoneProgram, ListsThePortsWithNothingBesideIt) {
    const test::TempDir dir;
    const fs::path program = fs::path(dir.Path()) / "bin" / "marbek-cli";
    fs::create_directories(program.parent_path());
    fs::copy_file(MARBEK_CLI, program);
    const fs::path work = fs::path(dir.Path()) / "work";
    fs::create_directories(work);

    const auto run =
        test::RunCommand("cd " + ShellQuote(work.string()) + " && PATH=/usr/bin:/bin " +
                         ShellQuote(program.string()) + " ports");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace marbek
