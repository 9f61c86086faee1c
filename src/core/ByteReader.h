#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

namespace marbek {

// Reads a file byte by byte through a buffer of its own, without the
// per-character locking of the C library's getc. Does not own the file.
class ByteReader {
  public:
    static constexpr int kEnd = -1;

    explicit ByteReader(std::FILE* file) noexcept : file_(file) {}

    // The next byte (0..255), or kEnd at end of file or on a read error.
    [[nodiscard]] int Get() noexcept {
        if (pos_ == len_ && !Refill()) {
            return kEnd;
        }
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    // The next byte without taking it.
    [[nodiscard]] int Peek() noexcept {
        if (pos_ == len_ && !Refill()) {
            return kEnd;
        }
        return static_cast<unsigned char>(buffer_[pos_]);
    }

  private:
    bool Refill() noexcept {
        pos_ = 0;
        len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        return len_ > 0;
    }

    std::FILE* file_;
    std::array<char, 16384> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

} // namespace marbek
