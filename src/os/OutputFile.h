#pragma once

#include "core/InputFile.h"
#include "core/Result.h"

#include <string>

namespace marbek::os {

// Opens path for writing as an empty regular file: creates it (permissions
// 0666 less the umask, as fopen would) or truncates the regular file there,
// and gives it open for writing. Anything else in its place is refused, and
// left as it is, with why for a line the user reads:
//   a symbolic link: "Is a symbolic link", never followed, so that a link
//     planted in a shared working folder cannot redirect the write or
//     truncate its target;
//   a FIFO: "Is a FIFO" (opening one would wait for a reader);
//   a device: "Is a device" (opening one can act on the hardware);
//   a directory: "Is a directory"; a socket: "Is not a regular file";
//   a regular file with other names (a link count above 1): "Is a hard
//     link", since writing it would change the file under every name;
//   a regular file that no permission bit lets anyone write: "Permission
//     denied", for root as for every other user.
// Other failures give the system's text for the error. Never blocks. The
// descriptor is close-on-exec and never becomes a controlling terminal. The
// caller owns the file. POSIX.
[[nodiscard]] Result<FilePtr> OpenOutputFile(const std::string& path);

} // namespace marbek::os
