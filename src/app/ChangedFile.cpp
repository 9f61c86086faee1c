/*
 * Sorts loads of a changed file into taken, good but incomplete (the only case that gets a text
 * here) and failed.
 */
#include "ChangedFile.h"

namespace marbek {

bool TakesChangedFile(const LoadReport& report) noexcept {
    return report.Loaded() && report.complete;
}

std::string UnfinishedFileText(const LoadReport& report, const std::string& path) {
    if (!report.Loaded() || report.complete) {
        return {};
    }
    return ShownName(FileNamePart(path)) +
           (ReadsRecords(report.reader) ? " has no end record yet" : " is empty");
}

} // namespace marbek
