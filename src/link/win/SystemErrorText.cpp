#include "core/win/WideText.h"
#include "link/Status.h"

namespace marbek {

// Windows' own message table (FormatMessage), as the line's "Error WIN: "
// promises.
std::string WinErrorText(std::uint32_t systemError) {
    return SystemErrorText(systemError);
}

} // namespace marbek
