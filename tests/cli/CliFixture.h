#pragma once

// What the command line's tests share: marbek-cli run in a scratch working
// directory of its own (log files land there), and files written there.
#include "support/TestFiles.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace marbek::test {

class CliFixture : public testing::Test {
  protected:
    // Runs marbek-cli with args (a shell command line's words, quoted by the caller).
    [[nodiscard]] ProcessResult Cli(const std::string& args) const {
        return RunCommand("cd " + ShellQuote(dir.Path().string()) + " && " +
                          ShellQuote(MARBEK_CLI) + " " + args);
    }

    // Runs marbek-cli with environment assignments ("NAME=VALUE ...") in front.
    [[nodiscard]] ProcessResult CliWithEnv(const std::string& env, const std::string& args) const {
        return RunCommand("cd " + ShellQuote(dir.Path().string()) + " && env " + env + " " +
                          ShellQuote(MARBEK_CLI) + " " + args);
    }

    // Writes text to a file of the directory; returns its full path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = dir.File(name);
        WriteText(path, text);
        return path;
    }

    // bytes written by srec_cat at `at` in `format` ("-intel", "-motorola"),
    // as the file `name` of the directory; returns its full path.
    std::string Peer(const std::string& name, const Bytes& bytes, std::uint32_t at,
                     const std::string& format = "-intel") const {
        const std::string bin = dir.File(name + ".bin");
        const std::string out = dir.File(name);
        WriteBytes(bin, bytes);
        const auto made = RunCommand("srec_cat " + ShellQuote(bin) + " -binary -offset " +
                                     std::to_string(at) + " -o " + ShellQuote(out) + " " + format);
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return out;
    }

    TempDir dir;
};

} // namespace marbek::test
