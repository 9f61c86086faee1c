#pragma once

// What the command line's tests share: marbek-cli run in a scratch working
// directory of its own (log files land there), and files written there.
#include "support/TestFiles.h"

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

    TempDir dir;
};

} // namespace marbek::test
