#include "core/win/WideText.h"
#include "ports/PortList.h"

#include <cwchar>
#include <map>
#include <windows.h>
// After windows.h, which it builds on.
#include <setupapi.h>

namespace marbek {
namespace {

// The class of COM and LPT ports (GUID_DEVCLASS_PORTS).
constexpr GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Every COM port the system has made: the registry's list that the serial
// drivers fill (HARDWARE\DEVICEMAP\SERIALCOMM), one value a port, its data
// the port's name.
std::vector<std::string> RegistryPorts() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t value[256];
        wchar_t data[256];
        DWORD valueSize = 256;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        const LSTATUS status = ::RegEnumValueW(key, index, value, &valueSize, nullptr, &type,
                                               reinterpret_cast<BYTE*>(data), &dataSize);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status == ERROR_SUCCESS && type == REG_SZ) {
            const std::size_t length = ::wcsnlen(data, dataSize / sizeof(wchar_t));
            names.push_back(Utf8FromWide(std::wstring_view(data, length)));
        }
    }
    ::RegCloseKey(key);
    return names;
}

// A text property of a device, or empty.
std::string DeviceText(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[512] = {};
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                             reinterpret_cast<BYTE*>(text), sizeof text - 2,
                                             nullptr)) {
        return {};
    }
    return Utf8FromWide(text);
}

// The COM name a device of the ports class was given (its PortName).
std::string PortNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    const HKEY key =
        ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[256] = {};
    DWORD size = sizeof name - 2;
    DWORD type = 0;
    const bool read = ::RegQueryValueExW(key, L"PortName", nullptr, &type,
                                         reinterpret_cast<BYTE*>(name), &size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return read && type == REG_SZ ? Utf8FromWide(name) : std::string();
}

// The four hex digits after key ("VID_") in a USB device's instance id
// ("USB\VID_0403&PID_6001\A50285BI").
std::optional<std::uint16_t> UsbId(const std::string& instance, const std::string& key) {
    const std::size_t at = instance.find(key);
    if (at == std::string::npos || instance.size() < at + key.size() + 4) {
        return std::nullopt;
    }
    const std::string digits = instance.substr(at + key.size(), 4);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(std::stoul(digits, nullptr, 16));
}

// What SetupAPI tells of a device of the ports class.
void Describe(HDEVINFO devices, SP_DEVINFO_DATA& device, SerialPortDetails& port) {
    port.description = DeviceText(devices, device, SPDRP_FRIENDLYNAME);
    if (port.description.empty()) {
        port.description = DeviceText(devices, device, SPDRP_DEVICEDESC);
    }
    port.manufacturer = DeviceText(devices, device, SPDRP_MFG);
    wchar_t id[512] = {};
    if (!::SetupDiGetDeviceInstanceIdW(devices, &device, id, 511, nullptr)) {
        return;
    }
    const std::string instance = Utf8FromWide(id);
    if (!instance.starts_with("USB\\") && !instance.starts_with("FTDIBUS\\")) {
        return;
    }
    port.vendorId = UsbId(instance, "VID_");
    port.productId = UsbId(instance, "PID_");
    if (const std::size_t last = instance.rfind('\\'); last != std::string::npos) {
        // The last part is the adapter's serial number, unless Windows made
        // one up (it then holds an '&').
        const std::string serial = instance.substr(last + 1);
        if (serial.find('&') == std::string::npos) {
            port.serialNumber = serial;
        }
    }
}

// SetupAPI's details of the present ports, by COM name.
std::map<std::string, SerialPortDetails> SetupApiPorts() {
    std::map<std::string, SerialPortDetails> ports;
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return ports;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        SerialPortDetails port;
        port.device = PortNameOf(devices, device);
        if (port.device.starts_with("COM")) {
            Describe(devices, device, port);
            ports[port.device] = port;
        }
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return ports;
}

} // namespace

std::vector<SerialPortDetails> ListSerialPortDetails() {
    // SetupAPI's present ports with their descriptions, and the ports of the
    // registry's list that SetupAPI does not know (a driver that fills only
    // the list) by name alone.
    std::map<std::string, SerialPortDetails> ports = SetupApiPorts();
    for (const std::string& name : RegistryPorts()) {
        if (ports.count(name) == 0) {
            SerialPortDetails port;
            port.device = name;
            ports[name] = port;
        }
    }
    std::vector<SerialPortDetails> list;
    for (auto& [name, port] : ports) {
        list.push_back(std::move(port));
    }
    return SortedByDevice(std::move(list));
}

} // namespace marbek
