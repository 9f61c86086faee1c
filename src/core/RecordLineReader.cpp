#include "RecordLineReader.h"

#include <algorithm>
#include <cstring>

namespace marbek {
namespace {

// The first LF or CR among the size characters at text, or nullptr. Two
// searches of the C library's (vectorised) memchr cost far less than looking
// at each character in turn; the second only runs up to the first LF.
const char* FindLineEnd(const char* text, std::size_t size) noexcept {
    const auto* lf = static_cast<const char*>(std::memchr(text, '\n', size));
    const std::size_t beforeLf = lf != nullptr ? static_cast<std::size_t>(lf - text) : size;
    const auto* cr = static_cast<const char*>(std::memchr(text, '\r', beforeLf));
    return cr != nullptr ? cr : lf;
}

} // namespace

RecordLineReader::RecordLineReader(std::FILE* file)
    : file_(file), buffer_(std::make_unique<char[]>(kBufferBytes)) {}

RecordLine RecordLineReader::Read(std::string_view& line) {
    DropPendingLf();
    if (pos_ == len_ && !Fill()) {
        line = {};
        return RECORD_LINE_NONE;
    }
    for (;;) {
        const char* start = buffer_.get() + pos_;
        const std::size_t window = std::min(len_ - pos_, kMaxRecordLineChars + 1);
        if (const char* end = FindLineEnd(start, window)) {
            const auto length = static_cast<std::size_t>(end - start);
            line = {start, length};
            pos_ += length + 1;
            // A CR LF is one terminator; its LF may not have been read yet.
            if (*end == '\r') {
                if (pos_ < len_) {
                    pos_ += buffer_[pos_] == '\n' ? 1 : 0;
                } else {
                    pendingLf_ = true;
                }
            }
            return RECORD_LINE_WHOLE;
        }
        if (window > kMaxRecordLineChars) {
            line = {start, kMaxRecordLineChars};
            pos_ += kMaxRecordLineChars;
            return RECORD_LINE_CUT;
        }
        if (!Fill()) { // the file's last line, without a terminator
            line = {buffer_.get() + pos_, len_ - pos_};
            pos_ = len_;
            return RECORD_LINE_WHOLE;
        }
    }
}

void RecordLineReader::SkipRest() {
    std::string_view rest;
    while (Read(rest) == RECORD_LINE_CUT) {
    }
}

bool RecordLineReader::Fill() {
    const std::size_t kept = len_ - pos_;
    std::memmove(buffer_.get(), buffer_.get() + pos_, kept);
    pos_ = 0;
    len_ = kept;
    const std::size_t got = std::fread(buffer_.get() + kept, 1, kBufferBytes - kept, file_);
    len_ += got;
    return got > 0;
}

void RecordLineReader::DropPendingLf() {
    if (!pendingLf_) {
        return;
    }
    pendingLf_ = false;
    if ((pos_ < len_ || Fill()) && buffer_[pos_] == '\n') {
        ++pos_;
    }
}

} // namespace marbek
