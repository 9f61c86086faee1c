#pragma once

#include "core/InputFile.h"

#include <optional>
#include <string>

namespace marbek {

// The log file of one transfer, written a line at a time.
//
// Each line reaches the system when it is written (the stream is
// unbuffered), so that the file holds every line shown so far even when the
// process is killed in the middle of a transfer. The first write that fails
// ends the file: no later line is written, so that what the file holds is the
// transfer's first lines without a gap, and Fault() tells why it stops there.
class LogFile {
  public:
    // Takes over file, open for writing at its start; name is how the lines
    // about the file call it (the name the user knows, such as
    // "EpromOrbaMem1.log").
    LogFile(std::string name, FilePtr file);

    // Writes text and a line end; a text holding a NUL reaches the file only
    // up to it. When this write fails, returns the line that says so,
    // "Logfile <name> incomplete: <the system's text for the error>" (given
    // once: later writes return nothing and write nothing).
    [[nodiscard]] std::optional<std::string> Write(const std::string& text);

    // Closes the file. Returns the same line when the close reports a failure
    // that no write had shown. Writes after the close write nothing.
    [[nodiscard]] std::optional<std::string> Close();

    // The line that said the log is incomplete; empty while every line
    // written reached the file.
    [[nodiscard]] const std::string& Fault() const noexcept { return fault_; }

  private:
    std::optional<std::string> Failed(int error);

    std::string name_;
    FilePtr file_;
    std::string fault_;
};

} // namespace marbek
