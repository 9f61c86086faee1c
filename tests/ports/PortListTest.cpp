#include "ports/PortList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace marbek {
namespace {

// What the list holds depends on the machine; its form does not.
TEST(PortList, SortedUniqueDevicePaths) {
    const std::vector<std::string> ports = ListSerialPorts();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());
    for (const std::string& port : ports) {
        EXPECT_EQ(port.rfind("/dev/", 0), 0U) << port;
    }
}

} // namespace
} // namespace marbek
