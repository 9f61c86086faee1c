#pragma once

#include "app/ReaderChoice.h"
#include "core/InputFile.h"
#include "core/Result.h"

#include <filesystem>
#include <optional>

namespace marbek::cli {

// FILE as the option checks opened it to learn its format from its content
// (--offset applies to a binary file only, --base to a record file only),
// kept for the load that follows, so that the checks and the load read one
// file: a file put in the name's place between them cannot be loaded as a
// format the checks did not judge.
class CheckedFile {
  public:
    // The reader for path (ChooseReader); the file is opened the first time
    // its content must be read, and kept.
    [[nodiscard]] ReaderKind ReaderFor(const std::filesystem::path& path,
                                       std::optional<ReaderKind> format);

    // The file the checks opened, once; empty when they opened none or it was
    // taken.
    [[nodiscard]] std::optional<Result<InputFile>> Take();

  private:
    std::optional<Result<InputFile>> opened_;
};

} // namespace marbek::cli
