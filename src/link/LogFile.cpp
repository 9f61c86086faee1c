#include "LogFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace marbek {

LogFile::LogFile(std::string name, FilePtr file) : name_(std::move(name)), file_(std::move(file)) {
    if (file_) {
        // Unbuffered: one write to the system a line (Write hands the line
        // and its line end over in one call), nothing held back in this
        // process that a crash could lose or a later flush write after a gap.
        std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    }
}

std::optional<std::string> LogFile::Write(const std::string& text) {
    if (!file_ || !fault_.empty()) {
        return std::nullopt;
    }
    std::string line(text.c_str()); // up to a NUL, as a C string would be written
    line += '\n';
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) {
        return Failed(errno);
    }
    return std::nullopt;
}

std::optional<std::string> LogFile::Close() {
    if (!file_) {
        return std::nullopt;
    }
    errno = 0;
    const int closed = std::fclose(file_.release());
    if (closed != 0 && fault_.empty()) {
        return Failed(errno);
    }
    return std::nullopt;
}

std::optional<std::string> LogFile::Failed(int error) {
    // A short write without an error number (the stream saw no failure of
    // its own) still lost the rest of the line.
    fault_ = "Logfile " + name_ + " incomplete: " + std::strerror(error != 0 ? error : EIO);
    return fault_;
}

} // namespace marbek
