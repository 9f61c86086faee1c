#pragma once

#include "core/Result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace marbek::os {

// A small file that a program reads whole and replaces whole (a settings
// file): read it up to a size limit, tell whether it may be replaced, and
// replace it so that a crash or a full disk leaves either the old or the new
// file, never a part, with the old file's owner, group and permission bits.
//
// Symbolic links are followed, as open(2) does: a link to such a file stays
// a link, and the file it finally names is read and replaced. A dangling
// link is not followed to create a file wherever it points: it reads as
// DanglingLink and a replace refuses it. The links are followed anew at each
// call; a change of the links between a read and a replace is not guarded
// against.

// What ReadRegularFile found at a path.
enum class ReadOutcome {
    Read,         // a regular file, no larger than the limit: content holds it
    Missing,      // nothing there, also a path through a missing folder or
                  // through a regular file
    DanglingLink, // a symbolic link (or a chain of them) to a missing file
    NotRegular,   // a folder, FIFO, device or socket: nothing was read
    TooLarge,     // a regular file larger than the limit: nothing was read
    Failed,       // could not be opened or read (no read permission, an I/O
                  // error, a loop of links): error holds the errno value
};

// Whether ReplaceFile may replace an existing file.
enum class ReplaceAccess {
    Allowed,
    // Its permission bits give no one write permission, or the kernel denies
    // this process write access (the file's bits for this user, a read-only
    // file system). Honoured for every user: root, whom the kernel lets
    // write any file, still leaves a file alone that no permission bit
    // allows to be written (as the kernel does with execute bits for root).
    NoWritePermission,
    // The new file could not be given the old file's owner and group: only
    // root may give a file to another user, and a user only to a group of
    // theirs.
    OtherOwner,
};

struct FileRead {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string content; // the whole file when outcome is Read, else empty
    int error = 0;       // errno value when outcome is Failed
    // For Read: whether ReplaceFile may replace this file; Allowed otherwise.
    ReplaceAccess access = ReplaceAccess::Allowed;
};

// Reads the regular file at path when it holds at most limit bytes. The file
// is opened without blocking and checked to be a regular file, and its size
// is checked, before anything is read: a FIFO or a device never stalls the
// caller, a large file costs no memory. A file that grows past the limit
// while it is read counts as TooLarge. Never throws except std::bad_alloc.
[[nodiscard]] FileRead ReadRegularFile(const std::string& path, std::size_t limit);

// Replaces the file at path with content, or creates it when missing. The
// content goes to a new temporary file beside the (final) file, which is
// given the old file's owner, group and permission bits (a new file gets
// 0666 less the umask), flushed to disk and renamed over the old one; the
// folder is then flushed too. Fails, changing nothing, when the file exists
// but is not a regular file, when path is a dangling link, when
// ReplaceAccess of the old file is not Allowed, when the folder is missing or
// cannot be written, or when a write, flush or rename fails; the failure
// holds the system's text for why ("Permission denied"). No temporary file
// is left behind.
[[nodiscard]] Result<void> ReplaceFile(const std::string& path, std::string_view content);

// Whether this process may create files in folder (a folder this user may
// write to; root may write to any).
[[nodiscard]] bool MayCreateFilesIn(const std::string& folder);

} // namespace marbek::os
