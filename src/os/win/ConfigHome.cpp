/*
 * Asks Windows for the user's roaming application data folder and returns a copy of its path, or
 * an empty optional when the lookup fails.
 */
#include "os/ConfigHome.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <knownfolders.h>
#include <shlobj.h>

namespace marbek::os {

std::optional<std::filesystem::path> UserConfigHome() {
    PWSTR folder = nullptr;
    const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    std::optional<std::filesystem::path> home;
    if (SUCCEEDED(found) && folder != nullptr) {
        home = std::filesystem::path(folder);
    }
    ::CoTaskMemFree(folder);
    return home;
}

} // namespace marbek::os
