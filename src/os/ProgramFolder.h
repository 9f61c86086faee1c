#pragma once

#include <string>

namespace marbek::os {

// Whether the folder a program runs from is the user's own, so that the
// program may keep its files beside itself (an unpacked build, a zip
// unpacked into the user's folders) rather than in the user's settings
// folder (os::UserConfigHome).
//
// POSIX: a folder this user may create files in and owns, outside the
// system's program folders (/usr, /usr/local, /opt, /bin, /sbin, followed
// through symbolic links). An installed program is never in its user's own
// folder, root's included: root may write /usr/bin, but it holds programs,
// not settings.
// Windows: a folder this user may create files in, outside the Program Files
// folders (an elevated administrator may write there too).
// False for a folder that does not exist. folder is UTF-8.
[[nodiscard]] bool IsUsersOwnFolder(const std::string& folder);

// Whether folder (UTF-8, links followed as far as they exist) is one of the
// system's program folders named above or lies inside one: "/usr/bin" and
// "/opt/x" do, "/usrdata" and "/optical" do not. The folder need not exist.
[[nodiscard]] bool IsSystemProgramFolder(const std::string& folder);

} // namespace marbek::os
