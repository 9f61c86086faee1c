#pragma once

#include "Clock.h"
#include "ComPort.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace marbek {

// The port box: which entry is chosen (below 0: none) and its text, a
// device path such as /dev/ttyUSB0.
struct PortChoice {
    int itemIndex = -1;
    std::string text;
};

// The link's waits in milliseconds.
struct LinkTiming {
    std::uint32_t readIntervalTimeout = 1; // pause between bytes of one read
    std::uint32_t readTotalConstant = 10;  // read wait set when the port opens
    std::uint32_t ackTimeout = 1500;       // wait for an ACK or NAK
};

// Asked between the steps of a dialogue and between its frames: true when
// the user wants the dialogue stopped (a stop button, a signal). Empty: never.
using StopRequest = std::function<bool()>;

// Everything a dialogue needs of the window to talk to the box. The port and
// the clock are borrowed for the length of the dialogue.
struct Link {
    ComPort* port = nullptr; // nullptr: there is no port object
    PortChoice choice;
    LinkTiming timing;
    Clock* clock = nullptr; // never nullptr while a dialogue runs
    StopRequest stopRequested;
};

// How Windows names a device outside the file system: "\\.\COM12".
inline constexpr std::string_view kWindowsDevicePrefix = "\\\\.\\";

// The device that a port box text names: the text itself on Linux and macOS,
// "\\.\" followed by the text on Windows (unless the text begins with it
// already: "\\.\COM12"); a network port's text
// (SCHEME://HOST:PORT) everywhere as it stands.
[[nodiscard]] std::string DeviceNameFor(const std::string& portBoxText);

} // namespace marbek
