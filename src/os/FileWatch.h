#pragma once

#include <cstdint>
#include <string>

namespace marbek::os {

// What a file looks like from outside: enough to tell that a writer is
// still busy with it, or that it was replaced by another file.
struct FileState {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    friend bool operator==(const FileState&, const FileState&) = default;
};

[[nodiscard]] FileState StatFile(const std::string& path);

// Reports changes to one file through the kernel's file change notification.
// It watches the file's directory, not the file itself: editors and linkers
// often write a new file and rename it over the old one (or delete and
// create it), and a watch on the old file would see none of that.
class FileWatch {
  public:
    // Throws std::runtime_error when the directory cannot be watched.
    explicit FileWatch(const std::string& path);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Readable (for poll) when events are pending.
    [[nodiscard]] int Fd() const noexcept { return fd_; }

    // Reads the pending events without waiting; true when one of them
    // concerned the file. Throws std::runtime_error when the directory
    // itself went away, since nothing in it can be watched any more.
    [[nodiscard]] bool TakeEvents();

  private:
    int fd_ = -1;
    std::string directory_;
    std::string name_;
};

} // namespace marbek::os
