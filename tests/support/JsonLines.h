#pragma once

// marbek-cli's --json output checked by Python's json module
// (tests/support/json_lines.py): every line one object of a known type, the
// last a "result" that agrees with the exit status.
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace marbek::test {

// The objects of out, each as Python prints it back (sorted keys, ", " and
// ": " between), or empty after a test failure that says what is wrong.
inline std::vector<std::string> JsonLines(const std::string& out, int exitCode) {
    TempDir scratch;
    const std::string path = scratch.File("out.jsonl");
    WriteText(path, out);
    const ProcessResult check =
        RunCommand(ShellQuote(MARBEK_PYTHON3) + " " + ShellQuote(MARBEK_JSON_LINES) + " " +
                   std::to_string(exitCode) + " " + ShellQuote(path));
    EXPECT_EQ(check.exitCode, 0) << check.err << "in:\n" << out;
    return check.exitCode == 0 ? Lines(check.out) : std::vector<std::string>{};
}

// The objects of lines whose "type" is type.
inline std::vector<std::string> OfType(const std::vector<std::string>& lines,
                                       const std::string& type) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find("\"type\": \"" + type + "\"") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

} // namespace marbek::test
