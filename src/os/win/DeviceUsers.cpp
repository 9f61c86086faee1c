#include "os/DeviceUsers.h"

namespace marbek::os {

// Windows opens a COM port for one program at a time: a port that another
// program holds refuses the open, so a probe can never reach into its
// conversation. The system does not tell who holds it; the open says so.
bool DeviceHeldOpen(const std::string& /*device*/) {
    return false;
}

} // namespace marbek::os
