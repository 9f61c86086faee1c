#pragma once

#include "Memory.h"

#include <string>

namespace marbek {

// The settings file: which selector entry was chosen and, for both image
// records, the options of the image entry and of its switch entry and the
// image's file name. An INI file in the format of the Windows profile
// functions; sections and keys match without regard to case. Keys, in the
// order read and written:
//   [System]  Box
//   [Memory1] Mem1ResetTime Mem1Reset Mem1EpromType Mem1LogFile Mem1Verify Mem1Filename
//   [Mirror1] Mir1Reset Mir1ResetTime Mir1Log
//   [Memory2] Mem2ResetTime ... Mem2Filename   [Mirror2] Mir2Reset Mir2ResetTime Mir2Log
//
// Integers are written in decimal. On reading, a value is decimal with an
// optional sign, or hexadecimal after "0x"/"0X"; blanks around it do not
// count. Anything else (letters, an empty value, trailing characters, a
// value that does not fit 32 bits) gives the key's default. Values are kept
// as stored, without range checks: a reset time of 999 or -5 reads and
// writes back unchanged.
//   - Box, ResetTime, MirResetTime are signed: decimal -2147483648 to
//     2147483647; hexadecimal up to 0xFFFFFFFF, taken as its two's-complement
//     value (0xFFFFFFFF is -1).
//   - The flags and EpromType are unsigned 32-bit fields. They take any
//     32-bit value: decimal -2147483648 to 4294967295 (negative values as
//     their two's-complement bits, so -1 is 0xFFFFFFFF) or hexadecimal up to
//     0xFFFFFFFF. They are written as their signed 32-bit value (0xFFFFFFFF
//     as -1), the form every reader of this file accepts.
// A file name is a single line of text, kept byte for byte (the file's
// encoding is not checked; a new file is UTF-8 without a byte order mark).
// A value enclosed in matching double or single quotes loses them on
// reading, as with the profile functions; a name that starts or ends with a
// blank or a quote is written inside double quotes so that it reads back
// unchanged.
// A key that appears more than once in a section, or a section that appears
// more than once, does no harm: the first value in the file wins, as with
// the profile functions.

// What the settings file holds besides the two records.
struct SettingsValues {
    int box = 0; // selector index as stored; the selector clamps it to -1..3
};

// Defaults of every stored option of a record: EpromType 1, ResetTime 50,
// MirResetTime 50, every flag 0, no file name (FileName cleared, so
// FileNameBuf() is empty too). Other fields are left alone.
void ApplyDefaultOptions(sMemory& record);

// Reads the settings file at path into the selector index and both records'
// options and file names (FileName; FileNameBuf() names the same string).
// Fields that the file does not hold (CRC, counts, Magic, ...) are not
// touched.
// A missing file (also a path through a missing folder or through a regular
// file), a missing key, an empty value or a value that is not a number gives
// that key's default and is no error: returns true.
// Returns false when the file exists but cannot be read or parsed as a whole:
// a directory or other non-regular file, no read permission, an I/O error,
// or content that is not text (a zero byte) or holds a section line without
// its "]". Then both records get ApplyDefaultOptions and values.box is left
// as it was.
// Blocks for one read of the file; never for a pipe or a device.
[[nodiscard]] bool ReadSettings(const std::string& path, SettingsValues& values, sMemory& mem1,
                                sMemory& mem2);

// Writes the 19 keys from the selector index and both records, keeping every
// other section, key and comment already in the file (lines that are neither
// a section, a key nor a comment are not kept; line ends become "\n"). A file
// name that contains a line break cannot be one line of the file and is
// written as an empty name.
// The file is replaced atomically: the new content goes to a temporary file
// in the same folder, is flushed to disk and then renamed over the old file,
// so a crash or a full disk leaves either the old or the new file, never a
// part. An existing file keeps its permission bits; a symbolic link stays a
// link and its target is replaced.
// Returns false, and leaves the file as it was, when the file exists but
// cannot be read or parsed (see ReadSettings: its content would be lost), is
// read-only, or when its folder is missing or not writable; nothing is
// reported (the window closes normally).
[[nodiscard]] bool WriteSettings(const std::string& path, const SettingsValues& values,
                                 const sMemory& mem1, const sMemory& mem2);

// Where the settings file lives: "<executable>.INI" beside the executable
// (its extension, if any, replaced: /usr/bin/marbek gives /usr/bin/marbek.INI)
// when this user may write to that folder, otherwise the same file name under
// $XDG_CONFIG_HOME/marbek/ (a relative or empty $XDG_CONFIG_HOME is ignored;
// default $HOME/.config/marbek/). That folder is created when missing; a
// folder that cannot be made shows later as a write that returns false. With
// neither variable set, the path beside the executable is returned.
[[nodiscard]] std::string SettingsPathFor(const std::string& executablePath);

} // namespace marbek
