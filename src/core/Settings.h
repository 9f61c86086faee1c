#pragma once

#include "Memory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marbek {

// The settings file's text: which selector entry was chosen and, for both image
// records, the options of the image entry and of its switch entry and the
// image's file name. An INI file in the format of the Windows profile
// functions; sections and keys match without regard to case. Keys, in the
// order read and written:
//   [System]  Box (then Port, the window's place and the recent files, below)
//   [Memory1] Mem1ResetTime Mem1Reset Mem1EpromType Mem1LogFile Mem1Verify Mem1Filename
//             Mem1BaseAddress Mem1SendOnChange Mem1Checksum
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
//   - BaseAddress (sMemory::BaseAddress) reads as the flags do, 0 meaning no
//     base, and is written in hexadecimal ("0xE000", "0x0000" for none), as
//     addresses are shown. A file without the key has no base, and gets the
//     key only once a base is set.
//   - Checksum (sMemory::Checksum) is the text of Checksum.h ("neg8@0x1FFF"),
//     written as ChecksumText gives it, empty for none; a value that is no
//     checksum reads as none. Written, as SendOnChange is, once it is set or
//     when the file has the key.
// A file name is a single line of text, kept byte for byte (the file's
// encoding is not checked; a new file is UTF-8 without a byte order mark).
// A value enclosed in matching double or single quotes loses them on
// reading, as with the profile functions; a name that starts or ends with a
// blank or a quote is written inside double quotes so that it reads back
// unchanged.
// A key that appears more than once in a section, or a section that appears
// more than once, does no harm: the first value in the file wins, as with
// the profile functions.
// Everything else in the file is kept by a write (see IniDocument): other
// sections and keys, comments, and notes (lines that are neither a section,
// a key=value line nor a comment) where they were.
//
// These functions work on text only; app/SettingsFile.h reads and writes the
// file.

// The window's client area on the desktop, in pixels, and whether it was
// maximised (the area is then the one it comes back to).
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    bool operator==(const WindowPlace&) const = default;
};

inline constexpr std::size_t kMaxRecentFiles = 8;

// What the settings file holds besides the two records.
struct SettingsValues {
    int box = 0; // selector index as stored; the selector clamps it to -1..3
    // The port box's device as stored ([System] Port); empty when none is
    // stored, and then a write leaves the key as it was.
    std::string port{};
    // The window's place, as stored ([System] WindowX, WindowY, WindowWidth,
    // WindowHeight, WindowMaximized); none when not all four numbers are
    // stored or the size is not positive, and then a write leaves those
    // keys as they were.
    std::optional<WindowPlace> window{};
    // The files opened last, newest first, at most kMaxRecentFiles
    // ([System] RecentFile1 ...). A write stores them and empties the keys
    // of any older entries the file held.
    std::vector<std::string> recentFiles{};
    // The base address keys whose values are no number (see BaseAddress
    // above), as they stand in the file ("Mem1BaseAddress=E000"): read as no
    // base, for the front end to name. An empty value is no base, not one
    // of these.
    std::vector<std::string> unreadBases{};
};

// Defaults of every stored option of a record: EpromType 1, ResetTime 50,
// MirResetTime 50, every flag 0, no base address, no checksum, no file name (FileName cleared, so
// FileNameBuf() is empty too). Other fields are left alone.
void ApplyDefaultOptions(sMemory& record);

// Why a text is not a settings file of this program, to be read and
// rewritten. Another program's file is left alone.
enum class SettingsTextFault {
    None,
    ZeroByte,        // not text (IniTextFault)
    UnclosedSection, // a section line without its "]" (IniTextFault)
    // Lines other than blank lines and comments, and none of them is one of
    // this program's sections ([System], [Memory1], [Mirror1], [Memory2],
    // [Mirror2], without regard to case). An empty text, or one of blank
    // lines and comments only, is this program's.
    NoOwnSection,
};

[[nodiscard]] SettingsTextFault FindSettingsTextFault(std::string_view text);

// Reads the text of a settings file (empty: no file) into the selector index
// and both records' options and file names (FileName; FileNameBuf() names
// the same string). Fields that the file does not hold (CRC, counts,
// Magic, ...) are not touched. A missing key, an empty value or a value that
// is not a number gives that key's default and is no error: returns true.
// Returns false when FindSettingsTextFault finds a fault: then both records
// get ApplyDefaultOptions and values.box is left as it was.
[[nodiscard]] bool ParseSettingsText(std::string_view text, SettingsValues& values, sMemory& mem1,
                                     sMemory& mem2);

// The text with the 19 keys set (21 once a base address is set or stored) from the selector index
// and both records (and Port in [System] when values.port is not empty), everything else kept. A
// file name that contains a line break cannot be one line of the file and is written as an empty
// name. Nothing when FindSettingsTextFault finds a fault: the text is not this program's to
// rewrite.
[[nodiscard]] std::optional<std::string> UpdateSettingsText(std::string_view text,
                                                            const SettingsValues& values,
                                                            const sMemory& mem1,
                                                            const sMemory& mem2);

} // namespace marbek
