#include "ports/posix/SysfsPortList.h"

#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace marbek {
namespace {

namespace fs = std::filesystem;

// A small copy of the system's sysfs layout: the hardware under devices/,
// the tty class entries with their `device` links, as the kernel lays them
// out for a USB adapter (the tty under the interface under the USB device),
// a CDC-ACM modem (the interface itself), an onboard UART, an empty UART
// slot and a virtual console.
class SysfsTree : public testing::Test {
  protected:
    SysfsTree() {
        const fs::path usb = Devices() / "pci0000:00" / "usb1" / "1-2";
        Write(usb / "idVendor", "0403\n");
        Write(usb / "idProduct", "6001\n");
        Write(usb / "manufacturer", "FTDI\n");
        Write(usb / "product", "FT232R USB UART\n");
        Write(usb / "serial", "A9\tX1\n");
        Tty("ttyUSB0", usb / "1-2:1.0" / "ttyUSB0");

        const fs::path acm = Devices() / "pci0000:00" / "usb1" / "1-3";
        Write(acm / "idVendor", "2341\n");
        Write(acm / "idProduct", "0043\n");
        Tty("ttyACM0", acm / "1-3:1.0");

        Tty("ttyS0", Devices() / "pnp0" / "00:04", "4\n");
        Tty("ttyS1", Devices() / "platform" / "serial8250", "0\n");
        fs::create_directories(Class() / "tty1"); // no device link
    }

    fs::path Devices() const { return dir.Path() / "devices"; }
    fs::path Class() const { return dir.Path() / "class" / "tty"; }

    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        test::WriteText(file.string(), text);
    }

    // A class entry whose device link points at hardware; type, when given,
    // is the UART type the kernel shows.
    void Tty(const std::string& name, const fs::path& hardware, const std::string& type = "") {
        fs::create_directories(hardware);
        fs::create_directories(Class() / name);
        fs::create_directory_symlink(fs::relative(hardware, Class() / name),
                                     Class() / name / "device");
        if (!type.empty()) {
            Write(Class() / name / "type", type);
        }
    }

    test::TempDir dir;
};

TEST_F(SysfsTree, ListsSerialDevicesWithWhatUsbTellsOfThem) {
    const auto ports = ListSerialPortDetailsIn(Class(), "/dev");
    std::vector<std::string> lines;
    for (const SerialPortDetails& port : ports) {
        lines.push_back(PortLine(port));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "/dev/ttyACM0\t\t\t2341:0043\t",
                         "/dev/ttyS0\t\t\t\t",
                         "/dev/ttyUSB0\tFT232R USB UART\tFTDI\t0403:6001\tA9 X1",
                     }));
    ASSERT_EQ(ports.size(), 3U);
    EXPECT_TRUE(ports[0].IsUsb());
    EXPECT_FALSE(ports[1].IsUsb());
    EXPECT_TRUE(ports[2].IsUsb());
}

TEST_F(SysfsTree, AMissingClassFolderIsNoPorts) {
    EXPECT_TRUE(ListSerialPortDetailsIn(dir.Path() / "absent", "/dev").empty());
}

// A vendor id that is no hex number is not made up into one.
TEST_F(SysfsTree, AnUnreadableVendorIdLeavesThePortWithoutUsbIds) {
    Write(Devices() / "pci0000:00" / "usb1" / "1-3" / "idVendor", "zz\n");
    const auto ports = ListSerialPortDetailsIn(Class(), "/dev");
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports[0].device, "/dev/ttyACM0");
    EXPECT_FALSE(ports[0].IsUsb());
    EXPECT_EQ(PortLine(ports[0]), "/dev/ttyACM0\t\t\t\t");
}

} // namespace
} // namespace marbek
