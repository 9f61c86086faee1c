/*
 * Checks the port list of whatever machine runs the tests for its form only, then the
 * tab-separated text of an entry against two fixed examples, one USB and one not.
 */
#include "ports/PortList.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace marbek {
namespace {

// What the list holds depends on the machine; its form does not.
TEST(PortList, SortedUniqueDevicePaths) {
    const std::vector<std::string> ports = ListSerialPorts();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
    // adjacent_find sees only equal neighbours, which is enough to find duplicates in a sorted
    // list.
    EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end());
    for (const std::string& port : ports) {
        EXPECT_EQ(port.rfind("/dev/", 0), 0U) << port;
    }
}

TEST(PortList, LinesHoldFiveTabSeparatedFields) {
    // The tab inside the serial number must come out as a space, or the line would split into six
    // fields.
    SerialPortDetails usb{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", 0x0403, 0x6001, "A9\tX1"};
    EXPECT_EQ(PortLine(usb), "/dev/ttyUSB0\tFT232R USB UART\tFTDI\t0403:6001\tA9 X1");
    EXPECT_TRUE(usb.IsUsb());
    const SerialPortDetails uart{"/dev/ttyS0", "", "", std::nullopt, std::nullopt, ""};
    EXPECT_EQ(PortLine(uart), "/dev/ttyS0\t\t\t\t");
    EXPECT_FALSE(uart.IsUsb());
    for (const SerialPortDetails& port : ListSerialPortDetails()) {
        const std::string line = PortLine(port);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    }
}

} // namespace
} // namespace marbek
