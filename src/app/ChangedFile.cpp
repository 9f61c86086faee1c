#include "ChangedFile.h"

#include <algorithm>

namespace marbek {

bool TakesChangedFile(const LoadReport& report) noexcept {
    return report.Loaded() && report.complete;
}

std::string UnfinishedFileText(const LoadReport& report, const std::filesystem::path& path) {
    if (!report.Loaded() || report.complete) {
        return {};
    }
    return ShownName(FileNamePart(path)) +
           (ReadsRecords(report.reader) ? " has no end record yet" : " is empty");
}

ChangedFileReload ReloadChangedFile(ImageSet& images, int imageNo, const LoadOptions& options) {
    const std::filesystem::path path = images.Mem(imageNo).FilePath();
    ChangedFileReload reload;
    ImageSet loaded = images;
    reload.report = LoadImageFile(path, loaded.SlotForEntry(ImageEntryFor(imageNo)), options);
    if (!TakesChangedFile(reload.report)) {
        const std::string unfinished = UnfinishedFileText(reload.report, path);
        reload.lines.push_back(
            (unfinished.empty() ? LoadProblemText(reload.report, path) : unfinished) +
            ": not reloaded");
        return reload;
    }
    images.Mem(imageNo) = loaded.Mem(imageNo);
    std::copy(loaded.Buffer(imageNo).begin(), loaded.Buffer(imageNo).end(),
              images.Buffer(imageNo).begin());
    reload.lines = reload.report.lines;
    reload.lines.push_back(ShownName(FileNamePart(path)) + " changed on disk: reloaded");
    reload.taken = true;
    return reload;
}

} // namespace marbek
