#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace marbek::fuzz {

// A file that lives in memory only (memfd_create), reachable by a path
// (/proc/self/fd/N) and a regular file to stat(2), so that a reader that
// takes a path can be fed each fuzz input without touching a disk. Not for
// writers that resolve the path and write beside it.
class MemFile {
  public:
    // Aborts when the system cannot make one: a fuzz target cannot go on.
    MemFile();
    ~MemFile();
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;

    // Makes the file hold exactly these bytes and then, when size is larger
    // than count, a hole of zero bytes up to size (no memory is used for it).
    void Replace(const std::uint8_t* data, std::size_t count, std::size_t size = 0);

    [[nodiscard]] const std::string& Path() const noexcept { return path_; }

  private:
    int fd_ = -1;
    std::string path_;
};

} // namespace marbek::fuzz
