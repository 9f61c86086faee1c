#pragma once

#include "ImageLoad.h"
#include "ImageSet.h"

#include <filesystem>
#include <string>
#include <vector>

namespace marbek {

// What both front ends do with a file that changed on disk and settled
// (os/SettledChange.h): `send --watch` sends it, the window reloads it (and
// sends it when asked to). Only a good load of a whole file counts: a record
// file that reached its end record, a binary file that is not empty.
// Unattended, a writer that pauses for longer than the settle time leaves a
// file that loads well and is only its first part, and an emptied binary
// file would start the emulation on whatever the SRAM holds.
[[nodiscard]] bool TakesChangedFile(const LoadReport& report) noexcept;

// Why a good load of a changed file at path is not taken: the file is not
// whole yet, most likely because it is still being written. One phrase
// that names the file ("rom.hex has no end record yet", "rom.bin is
// empty"); the front end adds what it did not do (": not sent"). Empty
// for any other load: a load that is taken, or one whose own problem
// (LoadProblemText) says what is wrong.
[[nodiscard]] std::string UnfinishedFileText(const LoadReport& report,
                                             const std::filesystem::path& path);

// What a reload of an image's changed file did.
struct ChangedFileReload {
    LoadReport report;
    bool taken = false;             // the image now holds the file's new content
    std::vector<std::string> lines; // memo lines: the load's and "<name> changed on disk:
                                    // reloaded", or one "<why>: not reloaded"
};

// Reloads the file of image imageNo (its record's FileName) after it changed
// on disk and settled: loaded beside the image first, so that a load that is
// not taken (TakesChangedFile) leaves the image, and what a send would send
// with it, as it was.
[[nodiscard]] ChangedFileReload ReloadChangedFile(ImageSet& images, int imageNo,
                                                  const LoadOptions& options);

} // namespace marbek
