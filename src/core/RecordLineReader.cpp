#include "RecordLineReader.h"

#include "InputFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h> // SSE2, which every x86-64 processor has
#endif

namespace marbek {
namespace {

#if defined(__SSE2__)

// Bytes a search may read past the end of what it searches: the buffer
// holds them beyond its kBufferBytes.
constexpr std::size_t kSearchSlack = 15;

// The first LF or CR among the size characters at text, or nullptr; reads
// up to kSearchSlack characters past them. Sixteen characters a step: a
// record line of 43 characters costs three compares, where a call of the C
// library's memchr costs more to start than that.
const char* FindLineEnd(const char* text, std::size_t size) noexcept {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (std::size_t at = 0; at < size; at += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const auto ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chars, lf), _mm_cmpeq_epi8(chars, cr))));
        if (ends != 0) {
            const std::size_t found = at + static_cast<std::size_t>(std::countr_zero(ends));
            return found < size ? text + found : nullptr;
        }
    }
    return nullptr;
}

#else

constexpr std::size_t kSearchSlack = 0;

// The first LF or CR among the size characters at text, or nullptr. Two
// searches of the C library's (vectorised) memchr cost far less than looking
// at each character in turn; the second only runs up to the first LF.
const char* FindLineEnd(const char* text, std::size_t size) noexcept {
    const auto* lf = static_cast<const char*>(std::memchr(text, '\n', size));
    const std::size_t beforeLf = lf != nullptr ? static_cast<std::size_t>(lf - text) : size;
    const auto* cr = static_cast<const char*>(std::memchr(text, '\r', beforeLf));
    return cr != nullptr ? cr : lf;
}

#endif

} // namespace

RecordLineReader::RecordLineReader(std::FILE* file)
    : file_(file), buffer_(std::make_unique<char[]>(kBufferBytes + kSearchSlack)) {}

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

std::string_view RecordLineReader::Unread() {
    DropPendingLf();
    return {buffer_.get() + pos_, len_ - pos_};
}

std::uint64_t RecordLineReader::Offset() {
    DropPendingLf();
    return filled_ - (len_ - pos_);
}

bool RecordLineReader::SkipTo(std::uint64_t offset) {
    if (const std::uint64_t at = Offset(); offset - at <= len_ - pos_) {
        pos_ += static_cast<std::size_t>(offset - at);
        return true;
    }
    if (!SeekInput(file_, offset)) {
        return false;
    }
    pos_ = len_ = 0;
    filled_ = offset;
    return true;
}

bool RecordLineReader::Fill() {
    const std::size_t kept = len_ - pos_;
    std::memmove(buffer_.get(), buffer_.get() + pos_, kept);
    pos_ = 0;
    len_ = kept;
    const std::size_t got = std::fread(buffer_.get() + kept, 1, kBufferBytes - kept, file_);
    len_ += got;
    filled_ += got;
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
