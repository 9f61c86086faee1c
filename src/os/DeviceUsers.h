#pragma once

#include <string>

namespace marbek::os {

// True when another process holds device open (seen through /proc/*/fd on
// Linux: every process of this user, every process for root). Probing a
// port that a terminal program or another tool is using would put bytes
// into its conversation. False where the system does not tell.
[[nodiscard]] bool DeviceHeldOpen(const std::string& device);

} // namespace marbek::os
