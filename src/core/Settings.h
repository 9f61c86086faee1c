#pragma once

#include "Memory.h"

#include <string>

namespace marbek {

// The settings file: which selector entry was chosen and, for both image
// records, the options of the image entry and of its switch entry and the
// image's file name. An INI file; sections and keys match without regard to
// case; integers are written in decimal and read in decimal or after "0x" in
// hexadecimal. Keys, in the order read and written:
//   [System]  Box
//   [Memory1] Mem1ResetTime Mem1Reset Mem1EpromType Mem1LogFile Mem1Verify Mem1Filename
//   [Mirror1] Mir1Reset Mir1ResetTime Mir1Log
//   [Memory2] Mem2ResetTime ... Mem2Filename   [Mirror2] Mir2Reset Mir2ResetTime Mir2Log

// What the settings file holds.
struct SettingsValues {
    int box = 0; // selector index as stored; the selector clamps it to -1..3
};

// Defaults of every stored option of a record: EpromType 1, ResetTime 50,
// MirResetTime 50, every flag 0, no file name.
void ApplyDefaultOptions(sMemory& record);

// Reads the settings file at path into the selector index and both records'
// options and file names. A missing file, a missing key, an empty value or a
// value that is not a number gives that key's default and is no error.
// Returns false when the file exists but cannot be read (a directory, no
// permission, an I/O error): then both records get ApplyDefaultOptions and
// values.box is left as it was.
[[nodiscard]] bool ReadSettings(const std::string& path, SettingsValues& values, sMemory& mem1, sMemory& mem2);

// Writes the 19 keys from the selector index and both records, keeping every
// other section, key and comment already in the file. Returns false when the
// file cannot be written; nothing is reported (the window closes normally).
[[nodiscard]] bool WriteSettings(const std::string& path, const SettingsValues& values, const sMemory& mem1,
                                 const sMemory& mem2);

// Where the settings file lives: "<executable>.INI" beside the executable
// (its extension replaced) when that folder is writable, otherwise the same
// file name under $XDG_CONFIG_HOME/marbek/ (default ~/.config/marbek/).
[[nodiscard]] std::string SettingsPathFor(const std::string& executablePath);

} // namespace marbek
