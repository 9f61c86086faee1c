#include "CheckedFile.h"

#include <utility>

namespace marbek::cli {

ReaderKind CheckedFile::ReaderFor(const std::filesystem::path& path,
                                  std::optional<ReaderKind> format) {
    if (format || ReaderForPath(path) != ReaderKind::None) {
        return ChooseReader(path, format, nullptr).kind;
    }
    if (!opened_) {
        opened_.emplace(OpenInputFile(path));
    }
    Result<InputFile>& file = *opened_;
    return ChooseReader(path, format, file ? &*file : nullptr).kind;
}

std::optional<Result<InputFile>> CheckedFile::Take() {
    return std::exchange(opened_, std::nullopt);
}

} // namespace marbek::cli
