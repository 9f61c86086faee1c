#include "os/ConfigHome.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <knownfolders.h>
#include <shlobj.h>

namespace marbek::os {

Result<std::filesystem::path> UserConfigHome() {
    PWSTR folder = nullptr;
    const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    Result<std::filesystem::path> home =
        Failure{"Windows names no application data folder (APPDATA)"};
    if (SUCCEEDED(found) && folder != nullptr) {
        home = std::filesystem::path(folder);
    }
    ::CoTaskMemFree(folder);
    return home;
}

} // namespace marbek::os
