#pragma once

#include "link/ComPort.h"
#include "ports/net/NetAddress.h"
#include "ports/net/Rfc2217Port.h"

#include <memory>
#include <string>
#include <string_view>

namespace marbek {

// True when a port text (the port box's, --port's) names a network port:
// it starts with rfc2217:// or socket://, letters in any case.
[[nodiscard]] bool IsNetworkPortText(std::string_view text);

// A closed port for a network address read from text (ParseNetAddress):
// an Rfc2217Port for rfc2217:// (its warnings go to warn), a RawSocketPort
// for socket://, with text as its device name.
[[nodiscard]] std::unique_ptr<ComPort>
MakeNetworkPort(const std::string& text, const NetAddress& address, PortWarningSink warn = {});

} // namespace marbek
