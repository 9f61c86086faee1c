#pragma once

#include <string>
#include <vector>

namespace marbek::os {

// The program's arguments as UTF-8, the form file names take inside the
// program. On Linux these are argv as it stands. On Windows argv holds the
// system code page's version of the command line, which loses every
// character outside that code page (a file name in Greek on a Western
// machine), so the wide command line is converted instead; and the console
// is told that output is UTF-8, so that a file name prints as it is.
class ProgramArguments {
  public:
    ProgramArguments(int argc, char** argv);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // Valid while this object lives; Argv()[Argc()] is a null pointer.
    [[nodiscard]] int Argc() const noexcept { return static_cast<int>(argv_.size()) - 1; }
    [[nodiscard]] char** Argv() noexcept { return argv_.data(); }

  private:
    std::vector<std::string> texts_; // the converted arguments (Windows)
    std::vector<char*> argv_;
};

} // namespace marbek::os
