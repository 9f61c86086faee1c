#include "os/ProgramFolder.h"

#include "core/Utf8Path.h"
#include "os/AtomicFile.h"

#include <filesystem>
#include <optional>
#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>

namespace marbek::os {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::optional<fs::path> path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &folder)) && folder != nullptr) {
        path = fs::path(folder);
    }
    ::CoTaskMemFree(folder);
    return path;
}

// Whether folder is within parent; names compare without regard to case,
// as the file system does.
bool IsWithin(const fs::path& folder, const fs::path& parent) {
    const std::wstring inner = folder.lexically_normal().wstring();
    const std::wstring outer = parent.lexically_normal().wstring();
    // The size test comes first so that the comparison does not read past the end of a shorter
    // inner path.
    if (inner.size() < outer.size() ||
        ::CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                               static_cast<int>(outer.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    // After the 16 characters of "C:\Program Files" the path must end or go on with a separator,
    // so "C:\Program Files\App" is within it and "C:\Program Files (x86)" is not.
    return inner.size() == outer.size() || inner[outer.size()] == L'\\' ||
           inner[outer.size()] == L'/';
}

} // namespace

bool IsSystemProgramFolder(const std::string& folder) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(PathFromUtf8(folder), error);
    if (error) {
        return false;
    }
    for (const KNOWNFOLDERID& id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        if (const auto programs = KnownFolder(id); programs && IsWithin(real, *programs)) {
            return true;
        }
    }
    return false;
}

bool IsUsersOwnFolder(const std::string& folder) {
    return MayCreateFilesIn(folder) && !IsSystemProgramFolder(folder);
}

} // namespace marbek::os
