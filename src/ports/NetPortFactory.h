#pragma once

#include "link/ComPort.h"
#include "ports/Rfc2217Port.h"

#include <memory>
#include <string>
#include <string_view>

namespace marbek {

// True when a port text (the port box's, --port's) names a network port:
// it starts with rfc2217:// or socket://, letters in any case.
[[nodiscard]] bool IsNetworkPortText(std::string_view text);

// A closed port for a network port text: an Rfc2217Port for
// "rfc2217://HOST:PORT" (its warnings go to warn), a RawSocketPort for
// "socket://HOST:PORT", with the text as its device name. nullptr for any
// other text: a serial device or the simulator is another factory's. The
// rest of the text is checked when the port opens (PortError), not here.
[[nodiscard]] std::unique_ptr<ComPort> MakeNetworkPort(const std::string& text,
                                                       PortWarningSink warn = {});

} // namespace marbek
