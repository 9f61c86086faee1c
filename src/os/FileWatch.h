#pragma once

#include "core/Result.h"
#include "os/Waitable.h"

#include <cstdint>
#include <memory>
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

// The state of the file that path names now, links followed; a link to
// another file is another file.
[[nodiscard]] FileState StatFile(const std::string& path);

// Reports changes to one file through the kernel's file change notification.
// It watches the file's folder, not the file itself: editors and linkers
// often write a new file and rename it over the old one (or delete and
// create it), and a watch on the old file would see none of that.
//
// The path may lead through symbolic links (a link to the file, a folder
// link on the way): then the folder of each link is watched for the link
// and the folder of the file it ends at for that file, and after each
// change the path is followed anew, so that a link pointed elsewhere moves
// the watch to the new file.
class FileWatch {
  public:
    // Starts watching the file at path, or says why it cannot ("cannot watch
    // FOLDER: No such file or directory") when the file's folder (path
    // without its last part, links followed) is not there or cannot be
    // watched.
    [[nodiscard]] static Result<FileWatch> Start(const std::string& path);
    FileWatch(FileWatch&&) noexcept;
    FileWatch& operator=(FileWatch&&) noexcept;
    ~FileWatch();

    enum class Wake { Stop, FileEvent, Quiet };
    // Waits until an event concerns the file or the way to it (TakeEvents
    // has then taken it in: FileEvent), until stop is signalled (Stop), or
    // until timeoutMs have passed (-1: no end) (Quiet). Events of other files
    // in the folder neither end the wait nor make it longer. Fails as
    // TakeEvents does.
    [[nodiscard]] Result<Wake> Wait(Waitable stop, int timeoutMs);

    // Reads the pending events without waiting; true when one of them
    // concerned the file or the way to it, which is then followed anew.
    // Fails when the file's folder went away ("FOLDER is no longer there to
    // be watched"), since nothing in it can be watched any more, or when the
    // new way cannot be watched; the watch is of no further use then.
    [[nodiscard]] Result<bool> TakeEvents();

    // What an event loop of the caller's own waits on instead of Wait: it
    // is signalled while events are pending, which TakeEvents then reads.
    [[nodiscard]] Waitable Events() const noexcept;

  private:
    // The system's watch (os/posix/FileWatch.cpp, os/win/FileWatch.cpp).
    struct Native;
    explicit FileWatch(std::unique_ptr<Native> native) noexcept;

    std::unique_ptr<Native> native_;
};

} // namespace marbek::os
