#include "os/ProgramArguments.h"

#include "core/win/WideText.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

namespace marbek::os {

ProgramArguments::ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        texts_.assign(argv, argv + argc); // the code page's version is all there is
    } else {
        for (int i = 0; i < count; ++i) {
            texts_.push_back(Utf8FromWide(wide[i]));
        }
        ::LocalFree(static_cast<HLOCAL>(wide));
    }
    for (std::string& text : texts_) {
        argv_.push_back(text.data());
    }
    argv_.push_back(nullptr);
    // Lines hold file names as UTF-8; a console in another code page would
    // show them garbled. Fails harmlessly without a console (a pipe, a file).
    (void)::SetConsoleOutputCP(CP_UTF8);
}

} // namespace marbek::os
