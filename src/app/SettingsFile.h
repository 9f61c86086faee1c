#pragma once

#include "core/Settings.h"

#include <cstddef>
#include <string>
#include <vector>

namespace marbek {

// The settings file on disk (its text: core/Settings.h). The window reads it
// at start and writes it at close, and writes only over a file that is
// recognisably its own:
//   - missing, or a regular file of text that FindSettingsTextFault accepts
//     (empty, or holding one of this program's sections, no zero byte, no
//     section line without its "]"), no larger than kSettingsFileLimit;
//   - that this process may replace (os::ReplaceAccess): the permission
//     bits are honoured for every user, root included, and the new file gets
//     the old one's owner, group and bits.
// A symbolic link is followed: a link to such a file stays a link and the
// file it names is rewritten; a link to anything else is left alone, as is
// the file it names. Any other file is left exactly as it is.

// Files larger than this are not read at all (1 MB), and none is written
// larger: a settings file holds a few hundred bytes. A file that a run's
// rewrite could take past it is read but left unchanged.
inline constexpr std::size_t kSettingsFileLimit = std::size_t{1} << 20U;

struct SettingsReadResult {
    // True when the values came from the file or the file is missing (the
    // defaults). False: the failure path, both records at their defaults
    // and the selector index as it was.
    bool read = false;
    // Why WriteSettings will leave the file as it is, for the user ("larger
    // than 1 MB"); empty when the file may be written or made.
    std::string leftUnchanged;
    // A line for each stored value that is no value of its key and was read
    // as nothing (SettingsValues::unreadBases): "Mem1BaseAddress=E000 in
    // marbek.INI is no address: no base".
    std::vector<std::string> unreadValues;
};

// Reads the settings file at path into the selector index and both records
// (see ParseSettingsText). A missing file (also a path through a missing
// folder or through a regular file) gives the defaults. The failure path is
// taken for a file that is not this program's to read: not a regular file,
// not readable, larger than kSettingsFileLimit (nothing is read), or with a
// SettingsTextFault. A file that reads but may not be replaced is read, and
// leftUnchanged says why it will not be written: no permission, another
// owner, or a size that a rewrite with the longest values a run can store
// (file names and port of 4096 bytes) could take past kSettingsFileLimit. A
// symbolic link to a missing file takes the failure path too: it is not
// followed to make a file elsewhere. Blocks for one read of the
// file; never for a pipe or a device. Throws only std::bad_alloc.
[[nodiscard]] SettingsReadResult ReadSettings(const std::string& path, SettingsValues& values,
                                              sMemory& mem1, sMemory& mem2);

// Writes the 19 keys (20 with the port) from the selector index and both records into the
// settings file at path, keeping everything else in it (see
// UpdateSettingsText), through an atomic replace (os::ReplaceFile): a crash
// or a full disk leaves either the old or the new file. The file is checked
// again as ReadSettings does; returns false and leaves it as it was when it
// is not this program's to rewrite, when the new text would be larger than
// kSettingsFileLimit, when its folder is missing or not writable, or when
// the replace fails. Nothing is reported (the window
// closes normally).
[[nodiscard]] bool WriteSettings(const std::string& path, const SettingsValues& values,
                                 const sMemory& mem1, const sMemory& mem2);

// Where the settings file lives, or why it has no place in this run.
struct SettingsPlace {
    std::string path; // UTF-8; empty: no settings file is read or written
    // With no path: one line that says where the settings would be kept
    // and why they cannot be, for the user.
    std::string notKept;
};

// Where the settings file lives: "<executable>.INI" beside the executable
// (its extension, if any, replaced: ~/marbek/build/marbek gives
// ~/marbek/build/marbek.INI) when that folder is the user's own
// (os::IsUsersOwnFolder: an unpacked build or zip, never a system folder such
// as /usr/bin, also not for root), otherwise the same file name under
// $XDG_CONFIG_HOME/marbek/ (a relative or empty $XDG_CONFIG_HOME is ignored;
// default $HOME/.config/marbek/), on Windows in the folder marbek under
// %APPDATA% (os::UserConfigHome). Paths are UTF-8. That folder is created
// when missing; a folder that cannot be made shows later as a write that
// returns false. With neither variable set there is no place: a program
// that is not in its user's own folder never fills the folder it was
// installed to (notKept: "Settings not kept: they would be kept as
// marbek/marbek.INI in the user's settings folder, but neither
// XDG_CONFIG_HOME (as an absolute path) nor HOME is set, and /usr/bin, the
// program's folder, is not the user's own; this run starts with the
// defaults").
[[nodiscard]] SettingsPlace SettingsPlaceFor(const std::string& executablePath);

} // namespace marbek
